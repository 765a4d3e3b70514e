/*
 * Reports a failed check, then ends the process without unwinding.
 */
#include "model/Precondition.h"

#include <cstdio>
#include <cstdlib>

namespace quorlith {

void preconditionBroken(const char* what, const stdcompat::source_location& where) {
    std::fprintf(stderr, "quorlith: precondition of %s broken: %s\n", where.function_name(), what);
    // Needed because abort may leave buffered output unwritten.
    std::fflush(stderr);
    std::abort();
}

}  // namespace quorlith
