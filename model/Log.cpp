/*
 * Sends each line to the installed sink, or to standard error without one, under one mutex, so a
 * sink must not log or replace the sink itself.
 */
#include "model/Log.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace quorlith {

namespace {

std::mutex& logMutex() {
    static std::mutex m;
    return m;
}

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

}  // namespace

void logLine(std::string_view line) {
    const std::lock_guard<std::mutex> hold(logMutex());
    if (currentSink()) {
        currentSink()(std::string(line));
        return;
    }
    // The precision bounds the print, since a string_view need not end in a null.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
}

LogSink setLogSink(LogSink sink) {
    const std::lock_guard<std::mutex> hold(logMutex());
    return std::exchange(currentSink(), std::move(sink));
}

}  // namespace quorlith
