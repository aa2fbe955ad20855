#include "desktop_tun_platform_adapter.h"

// The Windows variant of the helper operations: a PE helper started elevated by the host over
// the desktop_tun channel, the routing table from `route print` and the port's owner from
// netstat and tasklist, with the owner's full image path.

#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#include <windows.h>
#endif

namespace tavrel::vpn {

namespace {

#ifdef Q_OS_WIN
/// A process's end as an event: its handle is signalled when it ends.
class ProcessHandleWatch final : public QObject {
public:
    ProcessHandleWatch(HANDLE process, std::function<void()> ended)
        : m_process(process), m_ended(std::move(ended)), m_notifier(process, this)
    {
        QObject::connect(&m_notifier, &QWinEventNotifier::activated, this, [this]() {
            m_notifier.setEnabled(false);
            if (const auto ended = std::exchange(m_ended, nullptr)) ended();
        });
        m_notifier.setEnabled(true);
    }
    ~ProcessHandleWatch() override
    {
        m_notifier.setEnabled(false);
        ::CloseHandle(m_process);
    }

private:
    HANDLE m_process;
    std::function<void()> m_ended;
    QWinEventNotifier m_notifier;
};
#endif

} // namespace

#ifdef Q_OS_WIN
std::unique_ptr<QObject> watchSystemProcessEnd(qint64 pid, std::function<void()> ended)
{
    if (pid <= 0 || pid > qint64(UINT32_MAX)) return nullptr;
    // Waiting on a process needs only the right to synchronise with it.
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process) return nullptr;
    return std::make_unique<ProcessHandleWatch>(process, std::move(ended));
}
#endif

DesktopTunHelperInspection DesktopTunPlatformAdapter::_inspectWindowsHelper(const QString& file)
{
    if (tun_helper::isWindowsX64Pe(readDesktopTunFileHead(file, 4096)))
        return {DesktopTunHelperInspectionStatus::ready, std::nullopt};
    return {DesktopTunHelperInspectionStatus::incompatible,
            QStringLiteral("Windows TUN 提权组件不是 x64 PE 可执行文件")};
}

QCoro::Task<DesktopTunHelperLaunchResult> DesktopTunPlatformAdapter::_launchWindowsHelper()
{
    const auto keepAlive = weak_from_this().lock();
    using S = DesktopTunHelperLaunchStatus;
    if (!_findHelper()) {
        co_return DesktopTunHelperLaunchResult{S::missing,
                                               m_platform == DesktopTunPlatform::windows
                                                   ? QStringLiteral("Windows TUN 提权组件缺失，请重新安装应用后重试")
                                                   : QStringLiteral("TUN 提权组件缺失，请重新安装应用后重试"),
                                               std::nullopt};
    }
    if (const auto error = _ensureAuthToken()) co_return DesktopTunHelperLaunchResult{S::failed, *error, std::nullopt};

    QVariantMap arguments;
    arguments.insert(QStringLiteral("workingDirectory"), m_workingDirectory);
    const QString method = QString::fromUtf8(tun_helper::kStartMethod);
    const vespral::MethodReply reply = co_await m_environment.invokeChannel(method, arguments);
    switch (reply.kind) {
    case vespral::MethodReply::Kind::Success: co_return parseWindowsHelperLaunchResult(reply.value);
    case vespral::MethodReply::Kind::Error:
        co_return DesktopTunHelperLaunchResult{
            S::failed, reply.errorMessage.isEmpty() ? reply.errorCode : reply.errorMessage, std::nullopt};
    case vespral::MethodReply::Kind::NotImplemented:
        co_return DesktopTunHelperLaunchResult{
            S::failed,
            QStringLiteral("No implementation found for method %1 on channel %2")
                .arg(QString::fromUtf8(tun_helper::kStartMethod), QString::fromUtf8(tun_helper::kChannelName)),
            std::nullopt};
    }
    co_return DesktopTunHelperLaunchResult{};
}

std::optional<QString> DesktopTunPlatformAdapter::_windowsSystemCommand(const QString& name) const
{
    QString folder = m_environment.systemDirectory;
    while (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    if (folder.isEmpty()) return std::nullopt;
    return folder + QLatin1Char('\\') + name + QStringLiteral(".exe");
}

QCoro::Task<DesktopTunPortOwner> DesktopTunPlatformAdapter::_isWindowsHelperPortOwner(int port)
{
    const auto keepAlive = weak_from_this().lock();
    const std::optional<QString> netstatProgram = _windowsSystemCommand(QStringLiteral("netstat"));
    const std::optional<QString> tasklistProgram = _windowsSystemCommand(QStringLiteral("tasklist"));
    if (!netstatProgram || !tasklistProgram) co_return _unknownOwner(QStringLiteral("system folder unknown"));
    const QStringList netstatArguments{QStringLiteral("-ano"), QStringLiteral("-p"), QStringLiteral("tcp")};
    const DesktopTunProcessResult netstat =
        co_await m_environment.processRunner(*netstatProgram, netstatArguments, commandTimeLimit);
    if (!_probeSucceeded(QStringLiteral("netstat"), netstat)) co_return DesktopTunPortOwner::unknown;
    const auto parsed = parseWindowsNetstatListenerPids(netstat.standardOutput, port);
    if (const auto* reason = std::get_if<QString>(&parsed)) co_return _unknownOwner(*reason);
    const QSet<qint64>& pids = std::get<QSet<qint64>>(parsed);
    if (pids.size() != 1) co_return _unknownOwner(QStringLiteral("listener missing or ambiguous"));
    const qint64 pid = *pids.begin();

    const QStringList tasklistArguments{QStringLiteral("/FI"), QStringLiteral("PID eq %1").arg(pid),
                                        QStringLiteral("/FO"), QStringLiteral("CSV"), QStringLiteral("/NH")};
    const DesktopTunProcessResult tasklist =
        co_await m_environment.processRunner(*tasklistProgram, tasklistArguments, commandTimeLimit);
    if (!_probeSucceeded(QStringLiteral("tasklist"), tasklist)) co_return DesktopTunPortOwner::unknown;
    const QString row = tasklist.standardOutput.trimmed();
    if (!isWellFormedWindowsTaskListRow(row, pid))
        co_return _unknownOwner(QStringLiteral("tasklist identity missing or malformed"));
    if (!isExpectedWindowsHelperTaskListOutput(row)) co_return DesktopTunPortOwner::other;
    // The image name alone is anybody's to choose: the full path must be the shipped helper's.
    co_return _verifyImagePath(pid);
}

DesktopTunHelperLaunchResult parseWindowsHelperLaunchResult(const QVariant& reply)
{
    using S = DesktopTunHelperLaunchStatus;
    const DesktopTunHelperLaunchResult invalid{S::failed, QStringLiteral("Windows TUN 提权组件返回数据无效"),
                                               std::nullopt};
    if (reply.typeId() != QMetaType::QVariantMap) return invalid;
    const QVariantMap map = reply.toMap();
    const QVariant status = map.value(QStringLiteral("status"));
    std::optional<QString> message;
    if (map.contains(QStringLiteral("message"))) message = map.value(QStringLiteral("message")).toString();
    std::optional<int> errorCode;
    const QVariant code = map.value(QStringLiteral("errorCode"));
    if (code.typeId() == QMetaType::Int || code.typeId() == QMetaType::LongLong) errorCode = code.toInt();
    if (status.typeId() != QMetaType::QString) return invalid;
    const QString name = status.toString();
    if (name == QLatin1String("started")) return {S::started, std::nullopt, std::nullopt};
    if (name == QLatin1String("alreadyRunning")) return {S::alreadyRunning, std::nullopt, std::nullopt};
    if (name == QLatin1String("cancelled")) return {S::cancelled, message, errorCode};
    if (name == QLatin1String("missing")) return {S::missing, message, std::nullopt};
    if (name == QLatin1String("failed")) return {S::failed, message, errorCode};
    return invalid;
}

} // namespace tavrel::vpn
