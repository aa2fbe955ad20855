#include "attribution_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "base/async/async_value.h"
#include "base/platform/app_folders.h"
#include "base/async/latch.h"

namespace tavrel {

void AttributionService::debug(const QString& text)
{
    if (!m_debug) return;
    try {
        m_debug(text, std::nullopt, std::nullopt);
    } catch (...) {
        rethrowIfAbandoned();
        // A debug sink must never break the service.
    }
}

void AttributionService::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (state == AppLifecycleState::resumed) debug(QStringLiteral("app resumed; checking attribution initialization"));
}

void AttributionService::dispose()
{
    m_pending.clear();
}

QString AttributionLogEntry::text() const
{
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count(), Qt::LocalTime);
    return "[" + at.toString(Qt::ISODateWithMs) + "] [" + level + "] [" + source + "] " + message;
}

AttributionDebugLog::AttributionDebugLog(bool enabled, FolderSource folder, Clock& clock)
    : m_enabled(enabled), m_folder(std::move(folder)), m_clock(&clock)
{ }

void AttributionDebugLog::record(const QString& message, std::optional<std::string> error, const QString& level,
                                 std::optional<std::string> stackTrace)
{
    if (!m_enabled || m_disposed) return;
    try {
        if (!m_started) start();
        QString text = message;
        if (error) text += "\n" + QString::fromStdString(*error);
        if (stackTrace) text += "\n" + QString::fromStdString(*stackTrace);
        AttributionLogEntry entry{m_clock->now(), level, QStringLiteral("service"), text};
        m_entries.push_back(entry);
        while (int(m_entries.size()) > kCapacity) m_entries.pop_front();
        ++m_recorded;
        const QString line = entry.text() + "\n";
        chain([this, line]() -> QCoro::Task<> {
            if (m_file.isEmpty()) co_return;
            QFile file(m_file);
            if (!file.open(QIODevice::Append | QIODevice::Text) || file.write(line.toUtf8()) < 0)
                throw std::runtime_error(file.errorString().toStdString());
        });
        announce();
    } catch (...) {
        rethrowIfAbandoned();
        // Recording is best effort: it never fails its caller.
    }
}

void AttributionDebugLog::start()
{
    if (!m_enabled || m_started || m_disposed) return;
    m_started = true;
    // Lines of an attribution SDK would be captured here; this system has none.
    chain([this]() { return setUpFiles(); });
}

QCoro::Task<> AttributionDebugLog::setUpFiles()
{
    QPointer<AttributionDebugLog> self(this);
    const QString folder = co_await m_folder();
    if (!self) co_return;
    if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create " + folder.toStdString());
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(m_clock->epochMs(), Qt::UTC);
    const QString name = "attribution-" + utc.toString(Qt::ISODateWithMs).replace(':', '-') + ".log";
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw std::runtime_error(file.errorString().toStdString());
    file.close();
    m_file = file.fileName();
    QStringList files;
    for (const QString& f : QDir(folder).entryList({"attribution-*.log"}, QDir::Files))
        files << QDir(folder).filePath(f);
    std::sort(files.begin(), files.end(), std::greater<>());
    for (int i = kKeptFiles; i < files.size(); ++i) QFile::remove(files.at(i));
    announce();
}

void AttributionDebugLog::chain(Operation op)
{
    m_pendingOps.push_back(std::move(op));
    if (!m_chainRunning) runChain();
}

QCoro::Task<> AttributionDebugLog::runChain()
{
    QPointer<AttributionDebugLog> self(this);
    m_chainRunning = true;
    while (self && !self->m_pendingOps.empty()) {
        Operation op = std::move(self->m_pendingOps.front());
        self->m_pendingOps.pop_front();
        std::optional<QString> failure;
        try {
            co_await op();
        } catch (...) {
            rethrowIfAbandoned();
            failure = QString::fromStdString(describeError(std::current_exception()));
        }
        if (self && failure) {
            self->m_lastFileError = QStringLiteral("日志文件写入失败，当前仅保留界面中的日志：") + *failure;
            self->announce();
        }
    }
    if (self) self->m_chainRunning = false;
}

void AttributionDebugLog::announce()
{
    if (m_disposed || m_announcePending) return;
    m_announcePending = true;
    QTimer::singleShot(0, this, [this]() {
        m_announcePending = false;
        if (!m_disposed) emit changed();
    });
}

void AttributionDebugLog::dispose()
{
    m_disposed = true;
    disconnect(this, &AttributionDebugLog::changed, nullptr, nullptr);
}

const di::Provider<bool> attributionDebugEnabledProvider("attributionDebugEnabledProvider",
                                                         [](di::Ref&) { return false; });

const di::Provider<std::shared_ptr<AttributionDebugLog>>
    attributionDebugLogProvider("attributionDebugLogProvider", [](di::Ref& ref) {
        auto folders = ref.read(platform::applicationFoldersProvider);
        auto log = std::make_shared<AttributionDebugLog>(
            ref.read(attributionDebugEnabledProvider),
            [folders]() -> QCoro::Task<QString> {
                const QString support = co_await folders->applicationSupportDirectory();
                co_return support + "/attribution-debug";
            },
            *ref.read(clockProvider));
        log->start();
        ref.onDispose([log]() { log->dispose(); });
        return log;
    });

const di::Provider<std::shared_ptr<AttributionService>>
    attributionServiceProvider("attributionServiceProvider", [](di::Ref& ref) {
        AttributionService::DebugCallback debug;
        if (ref.read(attributionDebugEnabledProvider)) {
            auto log = ref.read(attributionDebugLogProvider);
            debug = [log](const QString& text, std::optional<std::string> error, std::optional<std::string> stack) {
                const QString level = error ? QStringLiteral("error") : QStringLiteral("info");
                log->record(text, std::move(error), level, std::move(stack));
            };
        }
        auto service = std::make_shared<AttributionService>(std::move(debug));
        ref.onDispose([service]() { service->dispose(); });
        return service;
    });

QUrl attributionBaseUrl()
{
    return QUrl(QStringLiteral("https://attribution.kestro.com/"));
}

} // namespace tavrel
