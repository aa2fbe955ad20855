#pragma once

// Stored data that cannot be written, for the end-to-end suites: a folder or a single file made
// read-only for this process and the programs it starts.

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tavrel::test {

/// Makes `path` (a folder or a file) read-only for this process and what it starts: a read-only
/// bind mount in a mount namespace of its own as root (root writes through any permission), the
/// owner's write permission taken away otherwise. Empty on success, else why not.
inline QString makeReadOnly(const QString& path)
{
    if (::geteuid() != 0) {
        const auto kept = QFileInfo(path).isDir() ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                  : QFileDevice::Permissions(QFileDevice::ReadOwner);
        return QFile::setPermissions(path, kept) ? QString() : QStringLiteral("chmod failed");
    }
    const QByteArray native = path.toLocal8Bit();
    if (::unshare(CLONE_NEWNS) != 0) return QStringLiteral("no mount namespace");
    // Nothing mounted here reaches the rest of the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return QStringLiteral("mounts not private");
    if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0)
        return QStringLiteral("bind mount failed");
    if (::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        return QStringLiteral("read-only remount failed");
    return {};
}

} // namespace tavrel::test
