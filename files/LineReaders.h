#pragma once
// Reading one number from the start of a line of a system file, with a full stop as the decimal
// point whatever the process's locale.

#include <optional>
#include <string_view>

namespace quorlith {

/// The int at the start of `line`: leading blanks, tabs, carriage returns, vertical tabs and form
/// feeds skipped, then an optional sign and decimal digits; whatever follows is ignored. Empty when
/// the line does not start so, or the number does not fit an int. Any thread.
std::optional<int> fileReadINTFromLine(std::string_view line);

/// The real at the start of `line`: white space skipped as above, then an optional sign, digits
/// with an optional full stop and fraction (".5" and "5." count), and an optional exponent
/// ("e" or "E", optional sign, digits); whatever follows is ignored. "nan" and "inf" are not
/// numbers. A value too large for a double gives empty (not a finite number); one too small to
/// represent reads as zero of its sign. Any thread.
std::optional<double> fileReadDBLFromLine(std::string_view line);

/// The sign and digits that start `line` after white space, as fileReadINTFromLine reads them,
/// also when they do not fit an int (then the reader gives empty: the number is out of range,
/// not missing); empty when the line does not start with an integer. Any thread.
std::string_view leadingIntegerText(std::string_view line);

/// As the readers above, and `textAfter` tells whether anything but white space follows the
/// number on its line (what the readers ignore). Any thread.
std::optional<int> fileReadINTFromLine(std::string_view line, bool& textAfter);
std::optional<double> fileReadDBLFromLine(std::string_view line, bool& textAfter);

}  // namespace quorlith
