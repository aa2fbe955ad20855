#pragma once

// The macOS variant of the helper operations: the helper's Mach-O header, its installation
// with administrator approval through osascript, and the port's owner from netstat and ps.

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrel::vpn {

enum class MacosHelperStatus {
    /// A universal image for both arm64 and x86_64.
    ready,
    /// No helper file.
    missing,
    /// The file could not be read.
    unreadable,
    /// Not a Mach-O image, or a damaged one.
    invalidFormat,
    /// A Mach-O image without both architectures.
    incompatible,
};
QString macosHelperStatusName(MacosHelperStatus status);

/// What the Mach-O header says.
struct MacosHelperInspection {
    MacosHelperStatus status = MacosHelperStatus::invalidFormat;
    /// Architecture names in order of first appearance, without duplicates.
    QStringList architectures;
    /// The operating-system error of a failed read.
    std::optional<int> osError;
    bool operator==(const MacosHelperInspection&) const = default;
};

/// Reads at most 2056 bytes of `file` and inspects them.
MacosHelperInspection inspectMacosHelperFile(const QString& file);
/// Inspects the first bytes of a file of `fileLength` bytes.
MacosHelperInspection inspectMacosMachO(QByteArrayView bytes, qint64 fileLength);

/// The shell command that installs the helper.
QString buildMacosHelperLaunchCommand(const QString& helperPath, const QString& workingDirectory,
                                      const QString& tokenPath);
/// Inside /Applications and an application bundle's executable folder.
bool isMacosApplicationInstallPath(const QString& path);
/// A text in single quotes for the shell.
QString _shellQuote(const QString& text);
/// A text as an AppleScript string literal.
QString _appleScriptString(const QString& text);
/// Listener process identifiers on `port` in `netstat -anv -p tcp` output; nothing when malformed.
std::optional<QSet<qint64>> _parseMacosNetstatListenerPids(const QString& output, int port);
/// The command's last path element is "TavrelCli".
bool isExpectedMacosHelperProcessCommand(const QString& text);
/// Backslashes become slashes.
QString _normalizeDesktopTunPath(const QString& path);

} // namespace tavrel::vpn
