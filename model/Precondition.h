#pragma once
// Preconditions of the model's public operations. A broken one is a caller's bug: a debug build
// stops at once with a message that names the operation and the condition; a release build goes
// on, and the operation refuses the call and changes nothing.

#include "engine/StdCompat.h"

namespace quorlith {

/// Prints "quorlith: precondition of OPERATION broken: WHAT" to standard error and aborts.
[[noreturn]] void preconditionBroken(const char* what, const stdcompat::source_location& where);

/// Returns `holds`; without NDEBUG a false `holds` stops the program through preconditionBroken.
/// `where` defaults to the caller, so a helper that forwards its own default names the operation.
inline bool precondition(
    bool holds, const char* what,
    const stdcompat::source_location& where = stdcompat::source_location::current()) {
#ifndef NDEBUG
    if (!holds) [[unlikely]] {
        preconditionBroken(what, where);
    }
#else
    (void)what;
    (void)where;
#endif
    return holds;
}

}  // namespace quorlith
