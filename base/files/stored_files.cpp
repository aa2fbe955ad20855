#include "stored_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <map>

namespace tavrel::engine {

namespace {

constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kGroupAndOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

/// The copies already aside, by number: "<name>.corrupt" (an earlier build's one copy) is 0.
std::map<qint64, QString> copiesAside(const QDir& dir, const QString& base)
{
    std::map<qint64, QString> out;
    for (const QString& name : dir.entryList({base + QStringLiteral("*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString rest = name.mid(base.size());
        if (rest.isEmpty()) {
            out[0] = name;
            continue;
        }
        if (!rest.startsWith(QLatin1Char('.'))) continue;
        bool ok = false;
        const qint64 n = rest.mid(1).toLongLong(&ok);
        if (ok && n > 0 && QString::number(n) == rest.mid(1)) out[n] = name;
    }
    return out;
}

} // namespace

std::optional<QString> keepUnreadableAside(const QString& path, int keep, const QStringList& companions)
{
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    const QDir dir = info.absoluteDir();
    const QString base = info.fileName() + QStringLiteral(".corrupt");
    auto copies = copiesAside(dir, base);
    const qint64 next = copies.empty() ? 1 : copies.rbegin()->first + 1;
    const QString aside = dir.filePath(base + QLatin1Char('.') + QString::number(next));
    if (!QFile::rename(path, aside)) return std::nullopt;
    for (const QString& suffix : companions) {
        if (QFileInfo::exists(path + suffix)) QFile::rename(path + suffix, aside + suffix);
    }
    copies[next] = QFileInfo(aside).fileName();
    while (int(copies.size()) > std::max(keep, 1)) {
        const QString oldest = dir.filePath(copies.begin()->second);
        QFile::remove(oldest);
        for (const QString& suffix : companions) QFile::remove(oldest + suffix);
        copies.erase(copies.begin());
    }
    return aside;
}

bool makeOwnerOnlyFolder(const QString& folder)
{
    if (folder.isEmpty()) return false;
    const QFileInfo info(folder);
    if (!info.exists()) {
        const QString parent = info.absolutePath();
        if (!QDir().mkpath(parent)) return false;
        // Made with the owner's rights only, so nothing is ever readable by others in between.
        if (!QDir(parent).mkdir(info.fileName(), kOwnerOnlyFolder) && !QFileInfo(folder).isDir()) return false;
    }
    if (!QFileInfo(folder).isDir()) return false;
    const QFileDevice::Permissions now = QFile::permissions(folder);
    if (now & kGroupAndOthers) QFile::setPermissions(folder, (now & ~kGroupAndOthers) | kOwnerOnlyFolder);
    return true;
}

bool canWriteIn(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-check-XXXXXX")));
    return probe.open() && probe.write("x", 1) == 1 && probe.flush();
}

} // namespace tavrel::engine
