#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/time/clock.h"

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace tavrel::platform {

/// One running instance per data folder. The first start holds a lock file in the folder and
/// listens on a local socket that only its own user can reach; a later start finds the lock
/// taken, asks the running one to show its window, and ends without touching anything else.
/// A running one whose quit has begun has no window to show: it says so, and the later start
/// waits for it to let the folder go, then goes on as the one instance, or hands over to the
/// start that took the folder first when several waited.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    /// The lock file and the socket, in the data folder.
    static constexpr const char* kLockFileName = "instance.lock";
    static constexpr const char* kSocketFileName = "instance.sock";
    /// The whole hand-over: a later start sends this, the running one answers kShown.
    static constexpr const char* kActivate = "activate\n";
    static constexpr const char* kShown = "shown\n";
    /// The running one's answer once its quit has begun.
    static constexpr const char* kEnding = "ending\n";

    /// What claim() found.
    enum class Claim {
        /// This process is the one instance (or the folder cannot hold a lock: nothing to guard).
        primary,
        /// Another instance runs and answered: it shows its window.
        handedOver,
        /// Another instance holds the lock but did not answer in time.
        notAnswered,
        /// Another instance is quitting and still held the lock when the wait for its end ran out.
        stillEnding,
    };

    /// A lock's holder as its lock file names it.
    struct LockHolder {
        qint64 pid = 0;
        QString hostName;
        QString appName;
    };
    /// The file name of the program a process runs: nothing when no process has the id, empty
    /// when one has it but its program cannot be read (another user's).
    using ProcessProgram = std::function<std::optional<QString>(qint64 pid)>;
    /// Whether the holder of a lock is gone, which makes the lock stale: it ran on this machine
    /// (`thisHost`) and no process has its id any more, or the process that has it runs another
    /// program (the id was given again). A holder on another machine (a shared folder), one
    /// without an id, or one whose program cannot be read counts as alive.
    static bool holderIsGone(const LockHolder& holder, const QString& thisHost, const ProcessProgram& programOf);
    /// The program of a process of this machine, as holderIsGone asks for it.
    static std::optional<QString> systemProcessProgram(qint64 pid);

    explicit SingleInstance(QString dataFolder, Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the folder's lock, or hands over to the instance that holds it: reaching it may take
    /// up to `limit` (it may be between taking the lock and listening), and once reached, its
    /// answer up to `answerLimit` (it is alive, but may be busy starting its window on a machine
    /// with every core taken). One that answers it is quitting is waited for up to `endLimit`
    /// (its quit waits for the engine's stop and the service's reports), and its lock then taken.
    QCoro::Task<Claim> claim(Millis limit = Millis(3000), Millis answerLimit = Millis(20000),
                             Millis endLimit = Millis(30000));
    /// Asked by every later start: whether this instance's quit has begun (it then shows no
    /// window, and the later start waits for its end).
    void setEnding(std::function<bool()> ending) { m_ending = std::move(ending); }
    /// The local socket's name: its path in the data folder where that fits, else a name
    /// derived from the folder (Windows pipes and over-long paths).
    QString serverName() const;

signals:
    /// Another start asked this instance to show its window.
    void activationRequested();

private:
    bool listen();
    /// Takes the lock (a stale one too): true when this start goes on as the one instance,
    /// with the lock or where none can be held.
    bool takeOver();
    void answer(QLocalSocket* socket);
    QCoro::Task<QByteArray> handOver(Millis limit, Millis answerLimit);
    /// Waits for the quitting holder of the lock written at `quittingLock` to let the folder go
    /// and takes it; hands over instead to another start that took it first.
    QCoro::Task<Claim> awaitTheEnd(QDateTime quittingLock, Millis limit, Millis answerLimit, Millis endLimit);
    QString lockPath() const;

    QString m_folder;
    Clock* m_clock;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::function<bool()> m_ending;
};

} // namespace tavrel::platform
