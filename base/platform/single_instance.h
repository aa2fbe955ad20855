#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "base/time/clock.h"

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace tavrel::platform {

/// One running instance per data folder. The first start holds a lock file in the folder and
/// listens on a local socket that only its own user can reach; a later start finds the lock
/// taken, asks the running one to show its window, and ends without touching anything else.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    /// The lock file and the socket, in the data folder.
    static constexpr const char* kLockFileName = "instance.lock";
    static constexpr const char* kSocketFileName = "instance.sock";
    /// The whole hand-over: a later start sends this, the running one answers kShown.
    static constexpr const char* kActivate = "activate\n";
    static constexpr const char* kShown = "shown\n";

    /// What claim() found.
    enum class Claim {
        /// This process is the one instance (or the folder cannot hold a lock: nothing to guard).
        primary,
        /// Another instance runs and answered: it shows its window.
        handedOver,
        /// Another instance holds the lock but did not answer in time.
        notAnswered,
    };

    explicit SingleInstance(QString dataFolder, Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~SingleInstance() override;

    /// Takes the folder's lock, or hands over to the instance that holds it: reaching it may take
    /// up to `limit` (it may be between taking the lock and listening), and once reached, its
    /// answer up to `answerLimit` (it is alive, but may be busy starting its window on a machine
    /// with every core taken).
    QCoro::Task<Claim> claim(Millis limit = Millis(3000), Millis answerLimit = Millis(20000));
    /// The local socket's name: its path in the data folder where that fits, else a name
    /// derived from the folder (Windows pipes and over-long paths).
    QString serverName() const;

signals:
    /// Another start asked this instance to show its window.
    void activationRequested();

private:
    bool listen();
    void answer(QLocalSocket* socket);
    QCoro::Task<bool> handOver(Millis limit, Millis answerLimit);

    QString m_folder;
    Clock* m_clock;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace tavrel::platform
