#include "desktop_tun_macos.h"

#include "host/tun_helper/helper_protocol.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

#include "app/core/vpn/desktop_tun_platform_adapter.h"
#include "app/core/vpn/desktop_tun_command_output.h"
#include "base/logging/logger.h"

namespace tavrel::vpn {

namespace {

const logging::Logger& log()
{
    return logging::Logger::app();
}

struct Reader {
    QByteArrayView bytes;
    bool bigEndian;
    quint32 u32(qsizetype at) const
    {
        const auto b = [&](qsizetype i) { return quint32(quint8(bytes[at + i])); };
        return bigEndian ? (b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3)) : (b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0));
    }
    quint64 u64(qsizetype at) const
    {
        const quint64 first = u32(at), second = u32(at + 4);
        return bigEndian ? (first << 32 | second) : (second << 32 | first);
    }
};

bool startsWith(QByteArrayView bytes, const char (&magic)[5])
{
    return bytes.first(4) == QByteArrayView(magic, 4);
}

QString architectureName(quint32 cpu)
{
    if (cpu == 0x1000007) return QStringLiteral("x86_64");
    if (cpu == 0x100000C) return QStringLiteral("arm64");
    return "cpu-" + QString::number(cpu, 16);
}

MacosHelperInspection invalid()
{
    return {MacosHelperStatus::invalidFormat, {}, std::nullopt};
}

} // namespace

QString macosHelperStatusName(MacosHelperStatus status)
{
    switch (status) {
    case MacosHelperStatus::ready: return QStringLiteral("ready");
    case MacosHelperStatus::missing: return QStringLiteral("missing");
    case MacosHelperStatus::unreadable: return QStringLiteral("unreadable");
    case MacosHelperStatus::invalidFormat: return QStringLiteral("invalidFormat");
    case MacosHelperStatus::incompatible: return QStringLiteral("incompatible");
    }
    return {};
}

MacosHelperInspection inspectMacosHelperFile(const QString& file)
{
    QFile f(file);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        const int error = errno != 0 ? errno : (f.exists() ? EACCES : ENOENT);
        return {error == ENOENT ? MacosHelperStatus::missing : MacosHelperStatus::unreadable, {}, error};
    }
    const qint64 length = f.size();
    const QByteArray bytes = f.read(qMin<qint64>(2056, length));
    f.close();
    return inspectMacosMachO(bytes, length);
}

MacosHelperInspection inspectMacosMachO(QByteArrayView bytes, qint64 fileLength)
{
    if (bytes.size() < 8 || fileLength < bytes.size()) return invalid();
    QStringList names;
    const auto add = [&](quint32 cpu) {
        const QString name = architectureName(cpu);
        if (!names.contains(name)) names << name;
    };

    const bool fat32Be = startsWith(bytes, "\xCA\xFE\xBA\xBE"), fat64Be = startsWith(bytes, "\xCA\xFE\xBA\xBF");
    const bool fat32Le = startsWith(bytes, "\xBE\xBA\xFE\xCA"), fat64Le = startsWith(bytes, "\xBF\xBA\xFE\xCA");
    if (fat32Be || fat64Be || fat32Le || fat64Le) {
        const Reader r{bytes, fat32Be || fat64Be};
        const bool wide = fat64Be || fat64Le;
        const quint32 count = r.u32(4);
        if (count < 1 || count > 64) return invalid();
        const qint64 recordSize = wide ? 32 : 20;
        const qint64 headerEnd = 8 + qint64(count) * recordSize;
        if (bytes.size() < headerEnd) return invalid();
        QList<std::pair<quint64, quint64>> ranges;
        for (quint32 i = 0; i < count; ++i) {
            const qsizetype base = 8 + qsizetype(i) * recordSize;
            const quint32 cpu = r.u32(base);
            quint64 offset = r.u32(base + 8), size = r.u32(base + 12);
            if (wide) {
                offset = r.u64(base + 8);
                size = r.u64(base + 16);
                if ((offset >> 63) || (size >> 63)) return invalid();
            }
            const quint64 length = quint64(fileLength);
            if (offset < quint64(headerEnd) || offset > length) return invalid();
            if (size < 32 || size > length - offset) return invalid();
            for (const auto& [start, end] : ranges)
                if (offset < end && start < offset + size) return invalid();
            ranges.append({offset, offset + size});
            add(cpu);
        }
    } else {
        const bool thin64Le = startsWith(bytes, "\xCF\xFA\xED\xFE"), thin32Le = startsWith(bytes, "\xCE\xFA\xED\xFE");
        const bool thin64Be = startsWith(bytes, "\xFE\xED\xFA\xCF"), thin32Be = startsWith(bytes, "\xFE\xED\xFA\xCE");
        if (!(thin64Le || thin32Le || thin64Be || thin32Be)) return invalid();
        const Reader r{bytes, thin64Be || thin32Be};
        const qint64 header = (thin64Le || thin64Be) ? 32 : 28;
        if (bytes.size() < header) return invalid();
        if (quint64(r.u32(20)) > quint64(fileLength - header)) return invalid();
        add(r.u32(4));
    }
    const bool universal = names.contains(QLatin1String("arm64")) && names.contains(QLatin1String("x86_64"));
    return {universal ? MacosHelperStatus::ready : MacosHelperStatus::incompatible, names, std::nullopt};
}

QString _shellQuote(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1String("'"), QLatin1String("'\"'\"'"));
    return "'" + inner + "'";
}

QString _appleScriptString(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    inner.replace(QLatin1String("\""), QLatin1String("\\\""));
    return "\"" + inner + "\"";
}

QString buildMacosHelperLaunchCommand(const QString& helperPath, const QString& workingDirectory,
                                      const QString& tokenPath)
{
    return QStringList{"cd " + _shellQuote(workingDirectory), "/bin/chmod +x " + _shellQuote(helperPath),
                       _shellQuote(helperPath) + " -D " + _shellQuote(workingDirectory)
                           + " tunnel install --auth-token-file " + _shellQuote(tokenPath)}
        .join(QLatin1String(" && "));
}

QString _normalizeDesktopTunPath(const QString& path)
{
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out;
}

bool isMacosApplicationInstallPath(const QString& path)
{
    const QString normal = _normalizeDesktopTunPath(path);
    return normal.startsWith(QLatin1String("/Applications/")) && normal.contains(QLatin1String(".app/Contents/MacOS"));
}

std::optional<QSet<qint64>> _parseMacosNetstatListenerPids(const QString& output, int port)
{
    QSet<qint64> pids;
    const QString dotted = "." + QString::number(port), coloned = ":" + QString::number(port);
    static const QRegularExpression pidToken(QStringLiteral("^.+:(\\d+)$"));
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QStringList fields = desktopTunOutputFields(line);
        if (fields.size() < 4 || !fields[0].toLower().startsWith(QLatin1String("tcp"))) continue;
        if (!fields[3].endsWith(dotted) && !fields[3].endsWith(coloned)) continue;
        if (fields.size() < 6 || line.contains(QChar(0xFFFD))) return std::nullopt;
        if (fields[5].toUpper() != QLatin1String("LISTEN")) continue;
        bool found = false;
        for (const QString& token : fields) {
            const auto match = pidToken.match(token);
            if (!match.hasMatch()) continue;
            bool ok = false;
            const qint64 pid = match.captured(1).toLongLong(&ok);
            if (!ok || pid < 1) return std::nullopt;
            pids.insert(pid);
            found = true;
        }
        if (!found) return std::nullopt;
    }
    return pids;
}

bool isExpectedMacosHelperProcessCommand(const QString& text)
{
    return _normalizeDesktopTunPath(text).split(QLatin1Char('/')).last()
        == QString::fromUtf8(tun_helper::kPosixExecutableName);
}

DesktopTunHelperInspection DesktopTunPlatformAdapter::_inspectMacosHelper(const QString& file)
{
    using S = DesktopTunHelperInspectionStatus;
    const MacosHelperInspection inspection = inspectMacosHelperFile(file);
    log().info("[DesktopTun] Mach-O inspection: status=" + macosHelperStatusName(inspection.status)
               + " architectures=" + inspection.architectures.join(QLatin1Char(','))
               + " osError=" + (inspection.osError ? QString::number(*inspection.osError) : QStringLiteral("none")));
    using F = DesktopTunFinding;
    // The message is the finding's key as well: it is what the service's log and result carry.
    const auto found = [](S status, F finding) {
        return DesktopTunHelperInspection{status, desktopTunUserErrorKey(finding), finding};
    };
    switch (inspection.status) {
    case MacosHelperStatus::ready: return {S::ready, std::nullopt, std::nullopt};
    case MacosHelperStatus::missing:
        return {S::missing, desktopTunUserErrorKey(DesktopTunFailureCode::helperMissing), std::nullopt};
    case MacosHelperStatus::unreadable: return found(S::incompatible, F::helperUnreadable);
    case MacosHelperStatus::invalidFormat: return found(S::incompatible, F::helperInvalidFormat);
    case MacosHelperStatus::incompatible: return found(S::incompatible, F::helperArchitectureMismatch);
    }
    return {S::incompatible, std::nullopt, std::nullopt};
}

QCoro::Task<DesktopTunHelperLaunchResult> DesktopTunPlatformAdapter::_launchMacosHelper()
{
    const auto keepAlive = weak_from_this().lock();
    using S = DesktopTunHelperLaunchStatus;
    const auto helper = _findHelper();
    if (!helper)
        co_return DesktopTunHelperLaunchResult{
            S::missing, QStringLiteral("macOS TUN 提权组件缺失，请重新安装应用后重试"), std::nullopt};
    if (!isMacosApplicationInstallPath(executableDirectory()))
        co_return DesktopTunHelperLaunchResult{
            S::failed, QStringLiteral("请先将Tavrel安装到“应用程序”文件夹后再开启 TUN 模式"), std::nullopt};
    if (const auto error = _ensureAuthToken()) co_return DesktopTunHelperLaunchResult{S::failed, *error, std::nullopt};

    const QString failedText = QStringLiteral("macOS TUN 提权服务启动失败，请重试");
    try {
        const QString command = buildMacosHelperLaunchCommand(*helper, workingDirectory(), tokenPath());
        log().info(QStringLiteral("[DesktopTun] requesting macOS administrator approval"));
        Stopwatch watch(*m_environment.clock);
        const QStringList arguments{
            QStringLiteral("-e"), "do shell script " + _appleScriptString(command) + " with administrator privileges"};
        const DesktopTunProcessResult result =
            co_await m_environment.processRunner(QStringLiteral("/usr/bin/osascript"), arguments, macosApprovalTimeout);
        const qint64 ms = watch.elapsedMs();
        if (result.completion == DesktopTunProcessCompletion::timedOut) {
            log().error(QStringLiteral("[DesktopTun] macOS administrator approval timed out after %1ms").arg(ms));
            co_return DesktopTunHelperLaunchResult{S::failed, QStringLiteral("管理员授权等待超时，请重试"),
                                                   std::nullopt};
        }
        const QString code = result.exitCode ? QString::number(*result.exitCode) : QStringLiteral("null");
        if (result.outputReadFailed) {
            log().error("[DesktopTun] osascript output read failed: exitCode=" + code);
            co_return DesktopTunHelperLaunchResult{S::failed, QStringLiteral("无法读取连接服务启动结果，请重试"),
                                                   std::nullopt};
        }
        if (result.exitCode == 0) {
            log().info(QStringLiteral("[DesktopTun] macOS persistent service installation completed in %1ms").arg(ms));
            co_return DesktopTunHelperLaunchResult{S::started, std::nullopt, std::nullopt};
        }
        const QString text = (result.standardError + "\n" + result.standardOutput).trimmed();
        if (text.contains(QLatin1String("(-128)")) || text.toLower().contains(QLatin1String("user canceled"))) {
            log().info(QStringLiteral("[DesktopTun] macOS administrator approval cancelled"));
            co_return DesktopTunHelperLaunchResult{S::cancelled, QStringLiteral("未完成管理员授权，无法开启 TUN 模式"),
                                                   std::nullopt};
        }
        log().error("[DesktopTun] macOS helper launch command failed (exitCode=" + code + "): " + text);
        co_return DesktopTunHelperLaunchResult{S::failed, failedText, result.exitCode};
    } catch (const std::exception& e) {
        log().error("[DesktopTun] macOS helper launch threw: " + QString::fromUtf8(e.what()));
    }
    co_return DesktopTunHelperLaunchResult{S::failed, failedText, std::nullopt};
}

#if !defined(Q_OS_LINUX) && !defined(Q_OS_WIN)
// Not watched here: the helper is looked at from time to time instead.
std::unique_ptr<QObject> watchSystemProcessEnd(qint64, std::function<void()>)
{
    return nullptr;
}
#endif

QCoro::Task<DesktopTunPortOwner> DesktopTunPlatformAdapter::_isMacosHelperPortOwner(int port)
{
    const auto keepAlive = weak_from_this().lock();
    const QStringList netstatArguments{QStringLiteral("-anv"), QStringLiteral("-p"), QStringLiteral("tcp")};
    const DesktopTunProcessResult netstat =
        co_await m_environment.processRunner(QStringLiteral("/usr/sbin/netstat"), netstatArguments, commandTimeLimit);
    if (!_probeSucceeded(QStringLiteral("netstat"), netstat)) co_return DesktopTunPortOwner::unknown;
    const auto pids = _parseMacosNetstatListenerPids(netstat.standardOutput, port);
    if (!pids || pids->size() != 1)
        co_return _unknownOwner(QStringLiteral("netstat listener missing, ambiguous or malformed"));
    const qint64 pid = *pids->begin();
    const QStringList psArguments{QStringLiteral("-p"), QString::number(pid), QStringLiteral("-o"),
                                  QStringLiteral("comm=")};
    const DesktopTunProcessResult ps =
        co_await m_environment.processRunner(QStringLiteral("/bin/ps"), psArguments, commandTimeLimit);
    if (!_probeSucceeded(QStringLiteral("ps"), ps)) co_return DesktopTunPortOwner::unknown;
    const QString command = ps.standardOutput.trimmed();
    if (command.isEmpty() || command.contains(QChar(0xFFFD)) || command.contains(QLatin1Char('\n')))
        co_return _unknownOwner(QStringLiteral("ps identity missing or malformed pid=%1").arg(pid));
    // ps names the executable by its full path: it must be the shipped helper, not only its name.
    const bool helper = isExpectedMacosHelperProcessCommand(command)
        && QFileInfo(_normalizeDesktopTunPath(command)).absoluteFilePath()
            == QFileInfo(helperPath()).absoluteFilePath();
    log().info(QStringLiteral("[DesktopTun] owner probe pid=%1 helper=%2").arg(pid).arg(helper ? "true" : "false"));
    if (!helper) co_return DesktopTunPortOwner::other;
    // The helper is installed to run as root: the owner's effective user id.
    const QStringList uidArguments{QStringLiteral("-p"), QString::number(pid), QStringLiteral("-o"),
                                   QStringLiteral("uid=")};
    const DesktopTunProcessResult uid =
        co_await m_environment.processRunner(QStringLiteral("/bin/ps"), uidArguments, commandTimeLimit);
    std::optional<bool> root;
    bool number = false;
    const qlonglong id = uid.standardOutput.trimmed().toLongLong(&number);
    if (_probeSucceeded(QStringLiteral("ps"), uid) && number) root = id == 0;
    co_return _verifyHelperProcess(pid, root);
}

} // namespace tavrel::vpn
