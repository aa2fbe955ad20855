#include "desktop_tun_platform_adapter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <string_view>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/rand.h>

#include <cstdio>
#include <cxxabi.h>
#include <typeinfo>

#include "base/async/latch.h"
#include "base/logging/logger.h"
#include "base/platform/abrupt_end.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tavrel::vpn {

namespace {

const logging::Logger& log()
{
    return logging::Logger::app();
}

QString typeName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

std::optional<QString> readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

std::optional<QString> systemProcessImagePath(qint64 pid)
{
#ifdef Q_OS_WIN
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process) return std::nullopt;
    std::vector<wchar_t> buffer(32768);
    DWORD length = DWORD(buffer.size());
    const BOOL ok = ::QueryFullProcessImageNameW(process, 0, buffer.data(), &length);
    ::CloseHandle(process);
    if (!ok || length == 0) return std::nullopt;
    return QString::fromWCharArray(buffer.data(), int(length));
#else
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (target.isEmpty()) return std::nullopt;
    return target;
#endif
}

/// The shortest token kept in the token file; a shorter one is replaced before any start.
constexpr qsizetype kTokenMinimum = 32;

QString canonicalOr(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

std::string readDesktopTunFileHead(const QString& path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
    const QByteArray bytes = file.read(limit);
    const bool failed = bytes.isNull() && file.error() != QFileDevice::NoError;
    const QString error = file.errorString();
    file.close();
    if (failed) throw std::runtime_error(error.toStdString());
    return bytes.toStdString();
}

DesktopTunChannelCall desktopTunChannelOn(QPointer<vespral::BinaryMessenger> messenger)
{
    return [messenger](QString method, QVariant arguments) -> QCoro::Task<vespral::MethodReply> {
        vespral::BinaryMessenger* target = messenger;
        if (!target && vespral::Engine::instance()) target = vespral::Engine::instance()->messenger();
        if (!target) co_return vespral::MethodReply::notImplemented();
        auto latch = std::make_shared<Latch>();
        auto reply = std::make_shared<vespral::MethodReply>();
        target->invokeMethod(QString::fromUtf8(tun_helper::kChannelName), method, arguments,
                             [latch, reply](vespral::MethodReply r) {
                                 *reply = std::move(r);
                                 latch->fire();
                             });
        co_await latch->wait();
        co_return *reply;
    };
}

DesktopTunAdapterEnvironment DesktopTunAdapterEnvironment::system(Clock& clock)
{
    DesktopTunAdapterEnvironment environment;
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                         : QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    environment.executableDirectory = QFileInfo(canonicalOr(program)).path();
#ifdef Q_OS_WIN
    wchar_t systemFolder[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryW(systemFolder, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH)
        environment.systemDirectory = QString::fromWCharArray(systemFolder, int(length));
#endif
    environment.processRunner = [timer = &clock](QString program, QStringList arguments, Millis limit) {
        return runDesktopTunProcess(std::move(program), std::move(arguments), limit,
                                    DesktopTunOutputEncoding::systemCodePage, *timer);
    };
    environment.invokeChannel = desktopTunChannelOn(nullptr);
    environment.processImagePath = systemProcessImagePath;
    environment.listenerProcess = linuxSystemListenerProcess;
    environment.portListens = linuxSystemPortListens;
    environment.watchProcessEnd = watchSystemProcessEnd;
    environment.processRunsWithHelperRights = [](qint64 pid) -> std::optional<bool> {
        if (pid <= 0 || pid > qint64(UINT32_MAX)) return std::nullopt;
        return tun_helper::processRunsWithHelperRights(std::uint32_t(pid));
    };
    environment.readSystemText = readText;
    environment.clock = &clock;
    return environment;
}

DesktopTunPlatform currentDesktopTunPlatform()
{
#if defined(Q_OS_WIN)
    return DesktopTunPlatform::windows;
#elif defined(Q_OS_MACOS)
    return DesktopTunPlatform::macos;
#else
    return DesktopTunPlatform::linuxDesktop;
#endif
}

DesktopTunPlatformAdapter::DesktopTunPlatformAdapter(QString workingDirectory, DesktopTunPlatform platform,
                                                     DesktopTunAdapterEnvironment environment)
    : m_platform(platform), m_workingDirectory(std::move(workingDirectory)), m_environment(std::move(environment))
{
#ifdef Q_OS_LINUX
    // The display's connection lost, the toolkit ends the process from inside its loop: no quit
    // sequence stops the engine then, so the tunnel it holds at the helper is stopped here, as
    // the next start would.
    if (m_platform == DesktopTunPlatform::linuxDesktop)
        m_abruptEndStop =
            platform::armAbruptEndStep([helper = helperPath().toStdString(), token = tokenPath().toStdString()] {
                const HelperTunnelStop stop =
                    stopHelperTunnelNow(helper, token, tun_helper::kControlPort, abruptEndStopLimit);
                std::fprintf(stderr, "%s\n",
                             stop == HelperTunnelStop::stopped ? "the tunnel at the helper was stopped at the exit"
                                 : stop == HelperTunnelStop::none
                                 ? "no tunnel of ours at the helper at the exit"
                                 : "the tunnel at the helper could not be stopped at the exit");
            });
#endif
}

QString DesktopTunPlatformAdapter::helperPath() const
{
    switch (m_platform) {
    case DesktopTunPlatform::windows:
        return m_environment.executableDirectory + QLatin1Char('\\')
            + QString::fromUtf8(tun_helper::kWindowsExecutableName);
    case DesktopTunPlatform::macos:
    case DesktopTunPlatform::linuxDesktop:
        return m_environment.executableDirectory + QLatin1Char('/')
            + QString::fromUtf8(tun_helper::kPosixExecutableName);
    }
    return {};
}

QString DesktopTunPlatformAdapter::tokenPath() const
{
    return _joinDesktopTunPath(m_workingDirectory, QString::fromUtf8(tun_helper::kTokenFileName));
}

QString DesktopTunPlatformAdapter::_joinDesktopTunPath(const QString& folder, const QString& name) const
{
    QString base = folder;
    while (base.endsWith(QLatin1Char('/')) || base.endsWith(QLatin1Char('\\'))) base.chop(1);
    return base + (m_platform == DesktopTunPlatform::windows ? QLatin1Char('\\') : QLatin1Char('/')) + name;
}

std::optional<QString> DesktopTunPlatformAdapter::_ensureAuthToken()
{
    const auto failed = [](const QString& error) {
        log().error("[DesktopTun] auth token initialization failed: " + error);
        return std::optional<QString>(QStringLiteral("无法初始化 TUN 服务凭据，请重试"));
    };
    if (!QDir().mkpath(m_workingDirectory)) return failed("cannot create " + m_workingDirectory);
    const QString path = tokenPath();
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) return failed(existing.errorString());
        const QByteArray current = existing.readAll().trimmed();
        existing.close();
        if (current.size() >= kTokenMinimum) {
            // Kept as it is; only access by others is taken away.
            if (existing.permissions() & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser))
                existing.setPermissions(ownerOnly);
            m_knownToken = current;
            return std::nullopt;
        }
    }

    // A token this run knew is written back: the helper holds our tunnel under it, and a new
    // one could never ask for that tunnel again.
    QByteArray token = m_knownToken;
    if (token.isEmpty()) {
        QByteArray random(32, '\0');
        if (RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), int(random.size())) != 1)
            return failed(QStringLiteral("no secure random bytes"));
        token = random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    }

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return failed(file.errorString());
    // Owner-only before the first byte is written, so the token is never readable by others.
    if (!file.setPermissions(ownerOnly)) {
        file.cancelWriting();
        return failed(QStringLiteral("cannot restrict the permissions of ") + path);
    }
    if (file.write(token) != token.size() || !file.commit()) return failed(file.errorString());
    m_knownToken = token;
    return std::nullopt;
}

std::optional<QString> DesktopTunPlatformAdapter::_findHelper() const
{
    const QString path = helperPath();
    if (m_environment.executableDirectory.isEmpty() || !QFileInfo(path).isFile()) return std::nullopt;
    return path;
}

QCoro::Task<DesktopTunHelperInspection> DesktopTunPlatformAdapter::inspectHelper()
{
    const auto keepAlive = weak_from_this().lock();
    using S = DesktopTunHelperInspectionStatus;
    if (const auto error = _ensureAuthToken()) co_return DesktopTunHelperInspection{S::incompatible, *error};
    const auto helper = _findHelper();
    if (!helper) co_return DesktopTunHelperInspection{S::missing, QStringLiteral("TUN 提权组件缺失")};
    try {
        switch (m_platform) {
        case DesktopTunPlatform::windows: co_return _inspectWindowsHelper(*helper);
        case DesktopTunPlatform::linuxDesktop: co_return _inspectLinuxHelper(*helper);
        case DesktopTunPlatform::macos: co_return _inspectMacosHelper(*helper);
        }
    } catch (const std::exception& e) {
        co_return DesktopTunHelperInspection{S::incompatible, "无法验证 TUN 提权组件: " + QString::fromUtf8(e.what())};
    }
    co_return DesktopTunHelperInspection{S::incompatible, std::nullopt};
}

QCoro::Task<DesktopTunHelperLaunchResult> DesktopTunPlatformAdapter::launchHelper()
{
    const auto keepAlive = weak_from_this().lock();
    QDir().mkpath(m_workingDirectory);
    DesktopTunHelperLaunchResult result;
    if (m_platform == DesktopTunPlatform::macos) result = co_await _launchMacosHelper();
    else result = co_await _launchWindowsHelper();
    if (result.status == DesktopTunHelperLaunchStatus::started) _helperStarted();
    co_return result;
}

void DesktopTunPlatformAdapter::_helperStarted()
{
    m_startedHelper.reset();
    m_awaitingStartedHelper = true;
}

QCoro::Task<bool> DesktopTunPlatformAdapter::isPortOpen(int port)
{
    const auto keepAlive = weak_from_this().lock();
    // The socket is deleted later, never inside one of its own signals.
    auto* socket = new QTcpSocket();
    auto latch = std::make_shared<Latch>();
    auto connected = std::make_shared<bool>(false);
    QObject::connect(socket, &QTcpSocket::connected, socket, [latch, connected]() {
        *connected = true;
        latch->fire();
    });
    auto refused = std::make_shared<bool>(false);
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [latch, refused]() {
        *refused = true;
        latch->fire();
    });
    auto timer = m_environment.clock->schedule(Millis(300), [latch]() { latch->fire(); });
    socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    co_await latch->wait();
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
    if (*connected || *refused) co_return *connected;
    // Neither taken nor refused: a listener whose queue is full (a frozen helper's) drops the
    // connection unanswered, as a closed port may on some systems. Its tables tell them apart.
    if (!m_environment.portListens) co_return false;
    co_return m_environment.portListens(port);
}

QCoro::Task<std::optional<QString>> DesktopTunPlatformAdapter::readRouteTable()
{
    const auto keepAlive = weak_from_this().lock();
    if (m_platform == DesktopTunPlatform::linuxDesktop)
        co_return m_environment.readSystemText(QStringLiteral("/proc/net/route"));
    const bool mac = m_platform == DesktopTunPlatform::macos;
    try {
        // The runner ends a command that passes its limit, so none is left behind.
        const std::optional<QString> program =
            mac ? std::optional(QStringLiteral("/usr/sbin/netstat")) : _windowsSystemCommand(QStringLiteral("route"));
        if (!program) co_return std::nullopt;
        const QStringList arguments = mac
            ? QStringList{QStringLiteral("-rn"), QStringLiteral("-f"), QStringLiteral("inet")}
            : QStringList{QStringLiteral("print"), QStringLiteral("-4")};
        const DesktopTunProcessResult result =
            co_await m_environment.processRunner(*program, arguments, commandTimeLimit);
        if (result.completion == DesktopTunProcessCompletion::exited && result.exitCode == 0)
            co_return result.standardOutput;
    } catch (const std::exception&) {
        // No table is read as no route of ours: the caller goes on as on a failed command.
        log().caught(QStringLiteral("[DesktopTun] route table unreadable"));
    }
    co_return std::nullopt;
}

QCoro::Task<DesktopTunPortOwner> DesktopTunPlatformAdapter::inspectPortOwner(int port)
{
    const auto keepAlive = weak_from_this().lock();
    // Only an owner this inspection verifies is watched afterwards.
    m_verifiedOwner.reset();
    try {
        switch (m_platform) {
        case DesktopTunPlatform::windows: co_return co_await _isWindowsHelperPortOwner(port);
        case DesktopTunPlatform::macos: co_return co_await _isMacosHelperPortOwner(port);
        case DesktopTunPlatform::linuxDesktop: co_return _isLinuxHelperPortOwner(port);
        }
    } catch (const std::exception& e) {
        log().error("[DesktopTun] port inspection failed: " + typeName(typeid(e)));
    } catch (...) {
        rethrowIfAbandoned();
        log().error(QStringLiteral("[DesktopTun] port inspection failed: unknown"));
    }
    co_return DesktopTunPortOwner::unknown;
}

QCoro::Task<std::optional<QString>> DesktopTunPlatformAdapter::readHelperLogTail()
{
    co_return std::nullopt;
}

namespace {

std::string_view bytesOf(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

/// One request line to the helper on the loopback `port` and its one answer line (without its
/// line end); nothing when it cannot be had within `limit`.
QCoro::Task<std::optional<QByteArray>> exchangeHelperLine(int port, QByteArray request, Clock& clock, Millis limit)
{
    // The longest answer the helper gives.
    constexpr qsizetype kMaxAnswer = 64 * 1024;
    auto* socket = new QTcpSocket();
    auto latch = std::make_shared<Latch>();
    auto answer = std::make_shared<std::optional<QByteArray>>();
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket, request]() { socket->write(request); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, latch, answer, received]() {
        *received += socket->readAll();
        if (const qsizetype end = received->indexOf('\n'); end >= 0) {
            *answer = received->left(end);
            latch->fire();
        } else if (received->size() > kMaxAnswer) {
            latch->fire();
        }
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [latch]() { latch->fire(); });
    auto timer = clock.schedule(limit, [latch]() { latch->fire(); });
    socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    co_await latch->wait();
    socket->disconnect();
    socket->abort();
    socket->deleteLater();
    co_return *answer;
}

} // namespace

std::optional<QByteArray> DesktopTunPlatformAdapter::_helperToken()
{
    QFile file(tokenPath());
    const bool exists = file.exists();
    const QByteArray read = exists && file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    // Every start first makes the file hold a full token, so a shorter one was never used.
    if (read.size() >= kTokenMinimum) m_knownToken = read;
    if (!m_knownToken.isEmpty()) return m_knownToken;
    if (!read.isEmpty() || !exists) return read;
    // No start of this run made a tunnel under it, but an earlier run's may have: an empty
    // file does not say that none did.
    log().error(QStringLiteral("[DesktopTun] the token file is empty or unreadable: the helper cannot be asked"));
    return std::nullopt;
}

QCoro::Task<std::optional<HelperTunnelState>> DesktopTunPlatformAdapter::askHelperTunnel(int port)
{
    const auto keepAlive = weak_from_this().lock();
    const std::optional<QByteArray> known = _helperToken();
    if (!known) co_return std::nullopt;
    const QByteArray token = *known;
    if (token.isEmpty()) co_return HelperTunnelState::down;
    // Named, not a temporary inside the co_await: g++ 12 destroys such a temporary twice.
    const QByteArray statusRequest = QByteArray::fromStdString(helperRequestLine(bytesOf(token), "status"));
    const std::optional<QByteArray> status =
        co_await exchangeHelperLine(port, statusRequest, *m_environment.clock, helperExchangeLimit);
    if (!status) {
        log().error(QStringLiteral("[DesktopTun] the helper did not answer the status request"));
        co_return std::nullopt;
    }
    co_return helperTunnelStateFromAnswer(bytesOf(*status));
}

QCoro::Task<HelperTunnelStop> DesktopTunPlatformAdapter::stopHelperTunnel(int port)
{
    const auto keepAlive = weak_from_this().lock();
    const std::optional<QByteArray> known = _helperToken();
    if (!known) co_return HelperTunnelStop::failed;
    const QByteArray token = *known;
    if (token.isEmpty()) co_return HelperTunnelStop::none;
    Clock& clock = *m_environment.clock;
    const QByteArray stopRequest = QByteArray::fromStdString(helperRequestLine(bytesOf(token), "tunStop"));
    const std::optional<HelperTunnelState> state = co_await askHelperTunnel(port);
    if (!state) co_return HelperTunnelStop::failed;
    switch (*state) {
    case HelperTunnelState::down: co_return HelperTunnelStop::none;
    case HelperTunnelState::refused:
        // Started for another token (another data folder's client): none of its tunnels is ours.
        log().info(QStringLiteral("[DesktopTun] the helper refused the status request"));
        co_return HelperTunnelStop::none;
    case HelperTunnelState::unreadable:
        log().error(QStringLiteral("[DesktopTun] the helper's status answer is not understood"));
        co_return HelperTunnelStop::failed;
    case HelperTunnelState::up: break;
    }
    log().info(QStringLiteral("[DesktopTun] the helper holds a tunnel of ours that no engine runs: stopping it"));
    const std::optional<QByteArray> stopped =
        co_await exchangeHelperLine(port, stopRequest, clock, helperExchangeLimit);
    co_return stopped&& helperAnswerOk(bytesOf(*stopped)) ? HelperTunnelStop::stopped : HelperTunnelStop::failed;
}

QCoro::Task<HelperTunnelStop> DesktopTunPlatformAdapter::releaseHelperTunnel(int port)
{
    const auto keepAlive = weak_from_this().lock();
    const std::optional<QByteArray> known = _helperToken();
    if (!known) co_return HelperTunnelStop::failed;
    const QByteArray token = *known;
    if (token.isEmpty()) co_return HelperTunnelStop::none;
    const QByteArray stopRequest = QByteArray::fromStdString(helperRequestLine(bytesOf(token), "tunStop"));
    const std::optional<QByteArray> stopped =
        co_await exchangeHelperLine(port, stopRequest, *m_environment.clock, helperExchangeLimit);
    co_return stopped&& helperAnswerOk(bytesOf(*stopped)) ? HelperTunnelStop::stopped : HelperTunnelStop::failed;
}

std::unique_ptr<QObject> DesktopTunPlatformAdapter::watchVerifiedHelperEnd(std::function<void()> ended)
{
    if (!m_verifiedOwner || !m_environment.watchProcessEnd) return nullptr;
    return m_environment.watchProcessEnd(*m_verifiedOwner, std::move(ended));
}

bool DesktopTunPlatformAdapter::_probeSucceeded(const QString& command, const DesktopTunProcessResult& result) const
{
    if (result.completion == DesktopTunProcessCompletion::exited && result.exitCode == 0 && !result.outputReadFailed)
        return true;
    log().error("[DesktopTun] owner probe command=" + command
                + " completion=" + desktopTunProcessCompletionName(result.completion)
                + " exitCode=" + (result.exitCode ? QString::number(*result.exitCode) : QStringLiteral("null"))
                + " outputReadFailed=" + (result.outputReadFailed ? QStringLiteral("true") : QStringLiteral("false")));
    return false;
}

DesktopTunPortOwner DesktopTunPlatformAdapter::_unknownOwner(const QString& reason) const
{
    log().error("[DesktopTun] owner probe inconclusive: " + reason);
    return DesktopTunPortOwner::unknown;
}

DesktopTunPortOwner DesktopTunPlatformAdapter::_verifyImagePath(qint64 pid)
{
    const auto image = m_environment.processImagePath ? m_environment.processImagePath(pid) : std::nullopt;
    if (!image || image->isEmpty())
        return _unknownOwner(QStringLiteral("process image path unreadable pid=%1").arg(pid));
    const bool same = m_platform == DesktopTunPlatform::windows
        ? tun_helper::sameWindowsPath(image->toStdU16String(), helperPath().toStdU16String())
        : canonicalOr(*image) == canonicalOr(helperPath());
    log().info(QStringLiteral("[DesktopTun] owner probe pid=%1 helper=%2").arg(pid).arg(same ? "true" : "false"));
    if (!same) return DesktopTunPortOwner::other;
    return _verifyHelperProcess(
        pid, m_environment.processRunsWithHelperRights ? m_environment.processRunsWithHelperRights(pid) : std::nullopt);
}

DesktopTunPortOwner DesktopTunPlatformAdapter::_verifyHelperProcess(qint64 pid, std::optional<bool> helperRights)
{
    // The helper's file may be copied and started by anybody; the token goes only to the
    // process that runs with the rights the helper is installed with.
    if (!helperRights) return _unknownOwner(QStringLiteral("process rights unreadable pid=%1").arg(pid));
    if (!*helperRights) {
        log().error(QStringLiteral("[DesktopTun] owner probe pid=%1 runs without the helper's rights").arg(pid));
        return DesktopTunPortOwner::other;
    }
    if (m_startedHelper && *m_startedHelper != pid) {
        log().error(QStringLiteral("[DesktopTun] owner probe pid=%1 is not the helper this client started (pid=%2)")
                        .arg(pid)
                        .arg(*m_startedHelper));
        return DesktopTunPortOwner::other;
    }
    if (m_awaitingStartedHelper) {
        m_startedHelper = pid;
        m_awaitingStartedHelper = false;
    }
    m_verifiedOwner = pid;
    return DesktopTunPortOwner::helper;
}

DesktopTunOperations DesktopTunPlatformAdapter::operations()
{
    const auto self = shared_from_this();
    DesktopTunOperations ops;
    ops.inspectHelper = [self]() { return self->inspectHelper(); };
    ops.readRouteTable = [self]() { return self->readRouteTable(); };
    ops.isPortOpen = [self](int port) { return self->isPortOpen(port); };
    ops.inspectPortOwner = [self](int port) { return self->inspectPortOwner(port); };
    ops.launchHelper = [self]() { return self->launchHelper(); };
    ops.readHelperLogTail = [self]() { return self->readHelperLogTail(); };
    ops.stopHelperTunnel = [self](int port) { return self->stopHelperTunnel(port); };
    ops.askHelperTunnel = [self](int port) { return self->askHelperTunnel(port); };
    ops.releaseHelperTunnel = [self](int port) { return self->releaseHelperTunnel(port); };
    ops.watchHelperEnd = [self](std::function<void()> ended) { return self->watchVerifiedHelperEnd(std::move(ended)); };
    return ops;
}

std::shared_ptr<DesktopTunService> makeDesktopTunService(std::shared_ptr<DesktopTunPlatformAdapter> adapter,
                                                         std::shared_ptr<DesktopTunRuntime> runtime, Clock& clock)
{
    return std::make_shared<DesktopTunService>(adapter->platform(), std::move(runtime), adapter->operations(), clock);
}

} // namespace tavrel::vpn
