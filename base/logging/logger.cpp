#include "logger.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <map>

#include "base/async/async_value.h"
#include "base/time/container_clock.h"

namespace tavrel::logging {

void ConsolePrinter::onLog(const LogRecord& record)
{
    const std::string line = formatConsoleLine(record) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    if (record.stackTrace) {
        const std::string trace = *record.stackTrace + "\n";
        std::fwrite(trace.data(), 1, trace.size(), stdout);
    }
    std::fflush(stdout);
}

FileLogPrinter::~FileLogPrinter()
{
    if (m_file) std::fclose(m_file);
}

void FileLogPrinter::onLog(const LogRecord& record)
{
    if (!m_file && !m_openFailed) {
        // Truncate once, then append: when the log files are emptied later in start-up,
        // the next line lands at the new end instead of after a hole.
        const QByteArray path = QFile::encodeName(m_path);
        // The previous run's log is what a user sends after a crash: keep it as "<file>.1".
        if (QFileInfo(m_path).size() > 0) {
            QFile::remove(m_path + QStringLiteral(".1"));
            QFile::rename(m_path, m_path + QStringLiteral(".1"));
        }
        if (std::FILE* f = std::fopen(path.constData(), "w")) std::fclose(f);
        m_file = std::fopen(path.constData(), "a");
        m_openFailed = !m_file;
    }
    if (!m_file) return;
    const std::string text = formatFileLines(record);
    std::fwrite(text.data(), 1, text.size(), m_file);
    std::fflush(m_file);
}

LogRoot& LogRoot::instance()
{
    static LogRoot root;
    return root;
}

void LogRoot::setPrinter(std::shared_ptr<LogPrinter> printer, RootOptions options)
{
    std::lock_guard lock(m_mutex);
    m_printer = std::move(printer);
    m_options = options;
}

RootOptions LogRoot::options() const
{
    std::lock_guard lock(m_mutex);
    return m_options;
}

void LogRoot::log(LogLevel level, const std::string& logger, std::string message, std::optional<std::string> error,
                  std::optional<std::string> stackTrace)
{
    std::lock_guard lock(m_mutex);
    if (int(level) < int(m_options.minimum) || m_options.minimum == LogLevel::Off) return;
    LogRecord record{level, std::move(message), logger, processClock().now(), std::move(error), std::move(stackTrace)};
    m_printer->onLog(record);
}

Logger& Logger::named(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Logger>> loggers;
    std::lock_guard lock(mutex);
    auto& slot = loggers[name];
    if (!slot) slot = std::make_unique<Logger>(name);
    return *slot;
}

void Logger::log(LogLevel level, const QString& message, std::optional<std::string> error,
                 std::optional<std::string> stackTrace) const
{
    LogRoot::instance().log(level, m_name, message.toStdString(), std::move(error), std::move(stackTrace));
}

void Logger::logVespralError(const QString& exception, const QString& stack, bool silent)
{
    if (silent) return;
    app().error("Vespral Error: " + exception, exception.toStdString(),
                stack.isEmpty() ? std::nullopt : std::optional(stack.toStdString()));
}

void Logger::caught(const QString& what) const
{
    log(LogLevel::Warning, what, describeError(std::current_exception()));
}

bool Logger::logPlatformDispatcherError(const std::exception_ptr& error, const QString& stack)
{
    const std::string text = describeError(error);
    app().error("PlatformDispatcherError: " + QString::fromStdString(text), text,
                stack.isEmpty() ? std::nullopt : std::optional(stack.toStdString()));
    return true;
}

namespace {
std::shared_ptr<LoggerController>& slot()
{
    static std::shared_ptr<LoggerController> controller;
    return controller;
}
} // namespace

void LoggerController::preInit()
{
    LogRoot::instance().setPrinter(std::make_shared<ConsolePrinter>(), RootOptions{});
}

void LoggerController::init(const QString& appLogPath)
{
    auto controller = std::make_shared<LoggerController>();
    controller->m_printers.emplace_back("app", std::make_shared<FileLogPrinter>(appLogPath));
    controller->m_appLogPath = appLogPath;
    slot() = controller;
    LogRoot::instance().setPrinter(controller, RootOptions{});
}

QCoro::Task<> LoggerController::postInit(bool debugMode)
{
    if (auto controller = slot()) {
        LogRoot::instance().setPrinter(controller,
                                       RootOptions{debugMode ? LogLevel::All : LogLevel::Info, LogLevel::Off, false});
    }
    co_return;
}

LoggerController* LoggerController::current()
{
    return slot().get();
}

bool LoggerController::writesTo(const QString& appLogPath)
{
    const auto controller = slot();
    return controller && !appLogPath.isEmpty() && controller->m_appLogPath == appLogPath;
}

void LoggerController::onLog(const LogRecord& record)
{
    m_console.onLog(record);
    for (auto& [name, printer] : m_printers) printer->onLog(record);
}

} // namespace tavrel::logging
