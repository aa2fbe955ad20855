#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "base/logging/log_record.h"

namespace tavrel::logging {

/// Receives every record that passes the root filter.
class LogPrinter {
public:
    virtual ~LogPrinter() = default;
    virtual void onLog(const LogRecord& record) = 0;
};

/// Writes the console line to standard output, and the stack trace after it.
class ConsolePrinter final : public LogPrinter {
public:
    void onLog(const LogRecord& record) override;
};

/// Writes app.log; the file is opened (and truncated) by the first record.
class FileLogPrinter final : public LogPrinter {
public:
    explicit FileLogPrinter(QString path) : m_path(std::move(path)) { }
    ~FileLogPrinter() override;
    void onLog(const LogRecord& record) override;
    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::FILE* m_file = nullptr;
    bool m_openFailed = false;
};

/// The filter every logger applies.
struct RootOptions {
    LogLevel minimum = LogLevel::All;
    LogLevel stackTraceLevel = LogLevel::Off;
    bool callerInfo = false;
};

/// Process-wide logging state: the root printer and the root options. Records are stamped by
/// the process clock (`processClock()`), which start-up takes from its container.
class LogRoot {
public:
    static LogRoot& instance();
    void setPrinter(std::shared_ptr<LogPrinter> printer, RootOptions options);
    RootOptions options() const;
    void log(LogLevel level, const std::string& logger, std::string message, std::optional<std::string> error,
             std::optional<std::string> stackTrace);

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<LogPrinter> m_printer = std::make_shared<ConsolePrinter>();
    RootOptions m_options;
};

/// A named logger; one per name in the process, shared by both packages.
class Logger {
public:
    static Logger& named(const std::string& name);
    /// Errors the UI toolkit reports.
    static Logger& app() { return named("app"); }
    /// Start-up steps.
    static Logger& bootstrap() { return named("bootstrap"); }

    const std::string& name() const { return m_name; }
    void debug(const QString& message) const { log(LogLevel::Debug, message); }
    void info(const QString& message) const { log(LogLevel::Info, message); }
    void warning(const QString& message) const { log(LogLevel::Warning, message); }
    void error(const QString& message, std::optional<std::string> error = std::nullopt,
               std::optional<std::string> stackTrace = std::nullopt) const
    {
        log(LogLevel::Error, message, std::move(error), std::move(stackTrace));
    }
    void log(LogLevel level, const QString& message, std::optional<std::string> error = std::nullopt,
             std::optional<std::string> stackTrace = std::nullopt) const;
    /// Inside a catch block that goes on without the failed step: a warning `what`, with the
    /// caught error's text beside it.
    void caught(const QString& what) const;

    /// Framework-error hook: "Vespral Error: " and the error's text, unless the error is silent.
    static void logVespralError(const QString& exception, const QString& stack, bool silent);
    /// Hook for uncaught asynchronous errors; answers true (handled).
    static bool logPlatformDispatcherError(const std::exception_ptr& error, const QString& stack);

    explicit Logger(std::string name) : m_name(std::move(name)) { }

private:
    std::string m_name;
};

/// Gives a class its own logger, named after the class.
class InfraLogger {
public:
    explicit InfraLogger(const char* className) : m_logger(&Logger::named(className)) { }
    const Logger& loggy() const { return *m_logger; }

private:
    const Logger* m_logger;
};
/// The same role for notifiers and other application classes.
using AppLogger = InfraLogger;

/// Prints to the console and to every further named printer; installed for the whole process.
class LoggerController final : public LogPrinter {
public:
    /// Console only, every level.
    static void preInit();
    /// Console and app.log at `appLogPath`, every level.
    static void init(const QString& appLogPath);
    /// Keeps both printers; every level in debug mode, otherwise Info and above.
    static QCoro::Task<> postInit(bool debugMode);
    /// The controller stored by init(), if any.
    static LoggerController* current();
    /// Whether this run's controller writes app.log at `path` (it set the last run's aside).
    static bool writesTo(const QString& appLogPath);

    void onLog(const LogRecord& record) override;

private:
    ConsolePrinter m_console;
    QString m_appLogPath;
    std::vector<std::pair<std::string, std::shared_ptr<LogPrinter>>> m_printers;
};

} // namespace tavrel::logging
