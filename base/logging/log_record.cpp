#include "log_record.h"

#include <cctype>
#include <ctime>

namespace tavrel::logging {

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::All: return "All";
    case LogLevel::Debug: return "Debug";
    case LogLevel::Info: return "Info";
    case LogLevel::Warning: return "Warning";
    case LogLevel::Error: return "Error";
    case LogLevel::Off: return "Off";
    }
    return "Off";
}

std::string formatLogTime(WallTime time)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch()).count();
    const std::time_t seconds = std::time_t(sinceEpoch / 1'000'000);
    long long micros = sinceEpoch % 1'000'000;
    if (micros < 0) micros += 1'000'000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char buf[32];
    const int ms = int(micros / 1000), us = int(micros % 1000);
    if (us != 0)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d%03d", local.tm_hour, local.tm_min, local.tm_sec, ms, us);
    else std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, ms);
    return buf;
}

std::string formatConsoleLine(const LogRecord& r)
{
    std::string tag = "[";
    for (const char* c = levelName(r.level); *c; ++c) tag += char(std::toupper(static_cast<unsigned char>(*c)));
    tag += "]";
    if (tag.size() < 10) tag.append(10 - tag.size(), ' ');
    return formatLogTime(r.time) + " " + tag + " [" + r.loggerName + "] " + r.message;
}

std::string formatFileLines(const LogRecord& r)
{
    std::string out =
        formatLogTime(r.time) + " - [" + levelName(r.level)[0] + "] " + r.loggerName + ": " + r.message + "\n";
    if (r.error) out += *r.error + "\n";
    if (r.stackTrace) out += *r.stackTrace + "\n";
    return out;
}

} // namespace tavrel::logging
