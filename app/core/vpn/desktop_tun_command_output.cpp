#include "desktop_tun_command_output.h"

#include <QRegularExpression>

namespace tavrel::vpn {

QStringList desktopTunOutputFields(const QString& line)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return line.trimmed().split(space, Qt::SkipEmptyParts);
}

bool isExpectedWindowsHelperTaskListOutput(const QString& text)
{
    return text.trimmed().toLower().startsWith(QLatin1String("\"tavrelcli.exe\","));
}

std::variant<QSet<qint64>, QString> parseWindowsNetstatListenerPids(const QString& output, int port)
{
    QSet<qint64> pids;
    const QString suffix = ":" + QString::number(port);
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        const QStringList fields = desktopTunOutputFields(line);
        if (fields.size() < 3) continue;
        if (fields[0].toUpper() != QLatin1String("TCP")) continue;
        if (!fields[1].endsWith(suffix)) continue;
        // "127.0.0.1:118020" ends with ":18020" only when the colon is the port's own.
        if (fields.size() < 5 || line.contains(QChar(0xFFFD))) return QStringLiteral("netstat listener malformed");
        if (fields[3].toUpper() != QLatin1String("LISTENING")) continue;
        bool ok = false;
        const qint64 pid = fields[4].toLongLong(&ok);
        if (!ok || pid < 1) return QStringLiteral("invalid listener PID");
        pids.insert(pid);
    }
    return pids;
}

bool isWellFormedWindowsTaskListRow(const QString& trimmed, qint64 pid)
{
    static const QRegularExpression row(QStringLiteral("^\"[^\"\\r\\n]+\",\"(\\d+)\","));
    const auto match = row.match(trimmed);
    if (!match.hasMatch()) return false;
    bool ok = false;
    const qint64 listed = match.captured(1).toLongLong(&ok);
    return ok && listed == pid && !trimmed.contains(QChar(0xFFFD)) && !trimmed.contains(QLatin1Char('\n'));
}

} // namespace tavrel::vpn
