#pragma once

#include <optional>
#include <string>

#include "base/time/clock.h"

namespace tavrel::logging {

/// Record levels by priority; All and Off serve only as thresholds.
enum class LogLevel : int { All = 0, Debug = 2, Info = 4, Warning = 8, Error = 16, Off = 100 };

/// "Debug", "Info", "Warning", "Error" (and "All", "Off").
const char* levelName(LogLevel level);

/// One log line in the making.
struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string message;
    std::string loggerName;
    WallTime time;
    std::optional<std::string> error;
    std::optional<std::string> stackTrace;
};

/// Time of day as HH:MM:SS.mmm, with three more digits when the microseconds are not zero.
std::string formatLogTime(WallTime time);
/// The console form: time, padded level tag, logger name, message.
std::string formatConsoleLine(const LogRecord& record);
/// The app.log form: time, level initial, logger name, message; then error and stack lines.
std::string formatFileLines(const LogRecord& record);

} // namespace tavrel::logging
