#pragma once
// The system's one log: a line per message on standard error, or to a sink that tests install.

#include <functional>
#include <string>
#include <string_view>

namespace quorlith {

using LogSink = std::function<void(const std::string& line)>;

/// Writes one line (no trailing newline in `line`). Any thread.
void logLine(std::string_view line);

/// Replaces where lines go; an empty sink restores standard error. Returns the previous sink.
LogSink setLogSink(LogSink sink);

}  // namespace quorlith
