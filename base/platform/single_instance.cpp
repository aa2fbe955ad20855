#include "single_instance.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSysInfo>
#include <QTimer>

#include <limits>

#include "base/async/signal_wait.h"
#include "base/files/stored_files.h"
#include "base/logging/logger.h"

#if defined(Q_OS_LINUX)
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tavrel::platform {

namespace {

const logging::Logger& log()
{
    return logging::Logger::named("SingleInstance");
}

/// Unix socket paths hold at most 107 bytes.
constexpr qsizetype kMaxSocketPath = 100;
/// A client that says nothing is dropped after this.
constexpr int kQuietClientMs = 2000;

/// When the lock file at `path` was written: a lock taken anew is a file written anew. Invalid
/// while there is none.
QDateTime lockWrittenAt(const QString& path)
{
    return QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
}

/// Whether the peer runs as this process's user. The socket is already reachable by its owner
/// only; this also turns away a superuser's process writing into another user's session.
bool peerIsThisUser(QLocalSocket* socket)
{
#if defined(Q_OS_LINUX)
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true; // the pipe's access list admits the current user only
#endif
}

} // namespace

bool SingleInstance::holderIsGone(const LockHolder& holder, const QString& thisHost, const ProcessProgram& programOf)
{
    if (holder.pid <= 0) return false;
    if (!holder.hostName.isEmpty() && holder.hostName != thisHost) return false;
    const std::optional<QString> program = programOf(holder.pid);
    if (!program) return true;
    // The lock names the application; the program file of this one bears its name.
    return !program->isEmpty() && !holder.appName.isEmpty() && *program != QFileInfo(holder.appName).fileName();
}

std::optional<QString> SingleInstance::systemProcessProgram(qint64 pid)
{
#if defined(Q_OS_LINUX)
    if (pid <= 0 || pid > qint64(std::numeric_limits<pid_t>::max())) return QString();
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH) return std::nullopt;
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
#else
    Q_UNUSED(pid);
    return QString(); // not known here: the lock file's own check decides
#endif
}

SingleInstance::SingleInstance(QString dataFolder, Clock& clock, QObject* parent)
    : QObject(parent), m_folder(std::move(dataFolder)), m_clock(&clock)
{ }

SingleInstance::~SingleInstance()
{
    if (m_server) {
        m_server->close();
        delete m_server;
    }
    // The lock goes last: a start that finds it free must not find a socket of ours any more.
    if (m_lock) m_lock->unlock();
}

QString SingleInstance::serverName() const
{
#if !defined(Q_OS_WIN)
    const QString path = QDir(m_folder).absoluteFilePath(QString::fromLatin1(kSocketFileName));
    if (QFile::encodeName(path).size() <= kMaxSocketPath) return path;
#endif
    const QByteArray digest =
        QCryptographicHash::hash(QDir(m_folder).absolutePath().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("tavrel-") + QString::fromLatin1(digest.toHex().left(32));
}

QCoro::Task<SingleInstance::Claim> SingleInstance::claim(Millis limit, Millis answerLimit, Millis endLimit)
{
    if (!engine::makeOwnerOnlyFolder(m_folder)) {
        log().warning("the data folder cannot be made; running without the one-instance lock");
        co_return Claim::primary;
    }
    if (takeOver()) co_return Claim::primary;
    // Read before asking: the holder that answers is the one that wrote this lock, or a later one.
    const QDateTime holderLock = lockWrittenAt(lockPath());
    const QByteArray reply = co_await handOver(limit, answerLimit);
    if (reply == QByteArray(kShown)) co_return Claim::handedOver;
    if (reply != QByteArray(kEnding)) co_return Claim::notAnswered;
    log().info("the instance on this data folder is quitting: waiting for its end");
    co_return co_await awaitTheEnd(holderLock, limit, answerLimit, endLimit);
}

QCoro::Task<SingleInstance::Claim> SingleInstance::awaitTheEnd(QDateTime quittingLock, Millis limit, Millis answerLimit,
                                                               Millis endLimit)
{
    const qint64 giveUpAt = m_clock->monotonicMs() + endLimit.count();
    for (;;) {
        if (takeOver()) {
            log().info("the instance that was quitting has ended: this one goes on");
            co_return Claim::primary;
        }
        // Another start that waited beside this one took the folder first: it is the one
        // instance now, and gets asked to show its window as any running instance is.
        if (const QDateTime holder = lockWrittenAt(lockPath()); holder.isValid() && holder != quittingLock) {
            const QByteArray reply = co_await handOver(limit, answerLimit);
            if (reply == QByteArray(kShown)) {
                log().info("another start took over after the quit: it shows its window");
                co_return Claim::handedOver;
            }
            if (reply != QByteArray(kEnding)) co_return Claim::notAnswered;
            // That one is quitting too: its end is waited for in turn.
            quittingLock = holder;
        }
        if (m_clock->monotonicMs() >= giveUpAt) co_return Claim::stillEnding;
        // Cut short by the program's end like every wait of a start: nothing resumes after it.
        co_await m_clock->sleep(Millis(100));
    }
}

QString SingleInstance::lockPath() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(kLockFileName));
}

bool SingleInstance::takeOver()
{
    m_lock = std::make_unique<QLockFile>(lockPath());
    // Only a crashed holder makes a lock stale (its process is gone), never the lock's age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        if (!listen()) log().warning("cannot listen for later starts: they will end without showing this window");
        return true;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        log().warning("the one-instance lock cannot be taken here; running without it");
        m_lock.reset();
        return true;
    }
    // A lock whose holder is gone is stale. The lock file takes such a lock over itself where
    // it can write the folder; where it cannot (read-only, another user's), nothing runs there
    // to hand over to, and the start goes on without the lock, as in a folder that holds none.
    qint64 pid = 0;
    QString host, app;
    if (m_lock->getLockInfo(&pid, &host, &app)
        && holderIsGone({pid, host, app}, QSysInfo::machineHostName(), &systemProcessProgram)) {
        if (m_lock->removeStaleLockFile() && m_lock->tryLock(0)) {
            log().info("took over the one-instance lock of a run that is gone");
            if (!listen()) log().warning("cannot listen for later starts: they will end without showing this window");
            return true;
        }
        log().warning("the one-instance lock names a process that is gone and cannot be taken over here; "
                      "running without it");
        m_lock.reset();
        return true;
    }
    m_lock.reset();
    return false;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer;
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName();
    // We hold the lock: a socket left there belongs to a run that crashed.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        log().warning("local socket: " + m_server->errorString());
        return false;
    }
    QObject::connect(m_server, &QLocalServer::newConnection, this, [this]() {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsThisUser(socket)) {
                socket->abort();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { answer(socket); });
            QTimer::singleShot(kQuietClientMs, socket, [socket]() { socket->abort(); });
            if (socket->bytesAvailable() > 0) answer(socket);
        }
    });
    return true;
}

void SingleInstance::answer(QLocalSocket* socket)
{
    const QByteArray expected(kActivate);
    if (socket->bytesAvailable() < expected.size()) return;
    const QByteArray message = socket->read(expected.size());
    if (message != expected) {
        socket->abort();
        return;
    }
    // A quitting instance shows nothing: the later start waits for its end instead.
    const bool ending = m_ending && m_ending();
    socket->write(ending ? kEnding : kShown);
    socket->flush();
    socket->disconnectFromServer();
    if (!ending) emit activationRequested();
}

QCoro::Task<QByteArray> SingleInstance::handOver(Millis limit, Millis answerLimit)
{
    const QString name = serverName();
    const qint64 connectBy = m_clock->monotonicMs() + limit.count();
    // The holder may be between taking the lock and listening: try again until the limit.
    for (;;) {
        const qint64 left = connectBy - m_clock->monotonicMs();
        if (left <= 0) co_return QByteArray();
        // Every wait below is one the program's end cuts short (a signal may end a start that
        // is still handing over): the socket goes with the frame, nothing resumes afterwards.
        QLocalSocket socket;
        socket.connectToServer(name, QIODevice::ReadWrite);
        if (socket.state() == QLocalSocket::ConnectingState)
            co_await awaitFirstSignal(&socket, Millis(std::min<qint64>(left, 500)), &QLocalSocket::connected,
                                      &QLocalSocket::errorOccurred);
        if (socket.state() == QLocalSocket::ConnectedState) {
            // Reached: the holder lives. It answers from its event loop, which a start of its
            // window can hold for seconds on a busy machine.
            const qint64 deadline = m_clock->monotonicMs() + answerLimit.count();
            socket.write(kActivate);
            QByteArray reply;
            for (;;) {
                // What came before the holder hung up is still there to read.
                reply += socket.readAll();
                const qint64 remaining = deadline - m_clock->monotonicMs();
                if (reply.endsWith('\n') || reply.size() >= qsizetype(qstrlen(kEnding)) || remaining <= 0
                    || socket.state() != QLocalSocket::ConnectedState)
                    break;
                co_await awaitFirstSignal(&socket, Millis(remaining), &QLocalSocket::readyRead,
                                          &QLocalSocket::disconnected);
            }
            co_return reply;
        }
        co_await m_clock->sleep(Millis(100));
    }
}

} // namespace tavrel::platform
