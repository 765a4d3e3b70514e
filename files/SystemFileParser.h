#pragma once
// Turns the text of a system file into a checked SystemRecord, or names the first line at fault.

#include <string>
#include <string_view>

#include "files/SystemRecord.h"

namespace quorlith {

/// The system of a text, or the reason it is refused.
struct ParseOutcome {
    SystemRecord system;          ///< complete and within the model's limits when `fault` is empty
    std::string fault;            ///< "line K: what: fault", empty on success
    long linesAfterLastRule = 0;  ///< lines after the last rule block, ignored
    long linesWithTextAfterNumber = 0;  ///< number lines whose text after the number is ignored
};

/// Reads the whole text: lines split at line feeds (a carriage return stays part of its line),
/// numbers by the line readers, names whole. Every count, index, type, flag and site value is
/// checked against the model's limits; lines after the last rule and text after a number are
/// ignored, and counted. Any thread.
ParseOutcome parseSystemText(std::string_view text);

}  // namespace quorlith
