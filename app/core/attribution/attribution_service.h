#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel {

/// States the application passes through, as lifecycle observers see them.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

/// Where installs would be attributed to campaign links. Inert here: it sends nothing, stores
/// nothing and gives the API client no installation identifier.
class AttributionService {
public:
    /// Receives one debug line, with an optional error and stack trace.
    using DebugCallback = std::function<void(const QString&, std::optional<std::string>, std::optional<std::string>)>;

    explicit AttributionService(DebugCallback debug = {}) : m_debug(std::move(debug)) { }
    virtual ~AttributionService() = default;

    /// On resume writes one debug line; other states do nothing.
    void didChangeAppLifecycleState(AppLifecycleState state);
    /// Empties the queue of link addresses waiting for attribution.
    void dispose();
    /// The installation identifier for API requests: none in this system.
    std::optional<QString> installationId() const { return std::nullopt; }
    /// Link addresses waiting for attribution (none in this system).
    const std::deque<QUrl>& pendingLinks() const { return m_pending; }

private:
    void debug(const QString& text);

    DebugCallback m_debug;
    std::deque<QUrl> m_pending;
};

/// One line of the attribution debug log.
struct AttributionLogEntry {
    WallTime time;
    QString level;
    QString source;
    QString message;
    bool operator==(const AttributionLogEntry&) const = default;
    /// "[<ISO time>] [<level>] [<source>] <message>".
    QString text() const;
};

/// The attribution debug log: the service's debug lines in memory (the newest 2000) and in
/// rotating files (the newest 3). File problems never stop the in-memory log.
class AttributionDebugLog : public QObject {
    Q_OBJECT
public:
    using FolderSource = std::function<QCoro::Task<QString>()>;
    static constexpr int kCapacity = 2000;
    static constexpr int kKeptFiles = 3;

    AttributionDebugLog(bool enabled, FolderSource folder, Clock& clock = Clock::system());

    /// Records one line (level "info" or "error"); does nothing when off or disposed.
    void record(const QString& message, std::optional<std::string> error = std::nullopt, const QString& level = "info",
                std::optional<std::string> stackTrace = std::nullopt);
    /// Sets up the log folder and a new file, keeping the newest three files.
    void start();
    /// Stops recording and releases the listeners.
    void dispose();

    const std::deque<AttributionLogEntry>& entries() const { return m_entries; }
    std::optional<QString> lastFileError() const { return m_lastFileError; }
    int recordedCount() const { return m_recorded; }
    QString currentFile() const { return m_file; }
    bool started() const { return m_started; }
    bool disposed() const { return m_disposed; }

signals:
    /// The entries or the file error changed; many changes in one event-loop turn give one signal.
    void changed();

private:
    using Operation = std::function<QCoro::Task<>()>;
    void chain(Operation op);
    QCoro::Task<> runChain();
    QCoro::Task<> setUpFiles();
    void announce();

    bool m_enabled;
    FolderSource m_folder;
    Clock* m_clock;
    std::deque<AttributionLogEntry> m_entries;
    std::deque<Operation> m_pendingOps;
    bool m_chainRunning = false;
    QString m_file;
    bool m_started = false;
    bool m_disposed = false;
    bool m_announcePending = false;
    std::optional<QString> m_lastFileError;
    int m_recorded = 0;
};

/// Whether the attribution debug log exists; off in this system.
extern const di::Provider<bool> attributionDebugEnabledProvider;
/// The debug log, started at once, writing under "<application support>/attribution-debug".
extern const di::Provider<std::shared_ptr<AttributionDebugLog>> attributionDebugLogProvider;
/// The service; start-up reads it once.
extern const di::Provider<std::shared_ptr<AttributionService>> attributionServiceProvider;
/// Base address of the attribution endpoint; parsed, not used.
QUrl attributionBaseUrl();

} // namespace tavrel
