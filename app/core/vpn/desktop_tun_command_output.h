#pragma once

// What the desktop TUN service reads from the output of the system's commands (netstat,
// tasklist; the routing table is the route guard's). Output of a child process is outside
// input: these never trust a line they cannot read whole.

#include <QSet>
#include <QString>
#include <QStringList>
#include <variant>

namespace tavrel::vpn {

/// The blank-separated fields of one line of command output.
QStringList desktopTunOutputFields(const QString& line);

/// The tasklist CSV row names the helper's image ("tavrelcli.exe", any letter case).
bool isExpectedWindowsHelperTaskListOutput(const QString& text);
/// Process identifiers listening on `port` in `netstat -ano -p tcp` output, or the reason the
/// output cannot be trusted.
std::variant<QSet<qint64>, QString> parseWindowsNetstatListenerPids(const QString& output, int port);
/// Whether trimmed tasklist CSV output is one well-formed row for `pid`.
bool isWellFormedWindowsTaskListRow(const QString& trimmed, qint64 pid);

} // namespace tavrel::vpn
