#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrel::engine {

/// How many unreadable copies of one file are kept aside; the oldest goes first.
inline constexpr int kKeptAsideCopies = 3;

/// Moves the unreadable file at `path` out of the way as "<path>.corrupt.<n>", n one above the
/// newest copy already there, so earlier copies are not overwritten; only the newest `keep`
/// stay. Files named `path` + a suffix in `companions` (an SQLite journal) move with it.
/// Gives the new name, or nothing when the file could not be moved (it is then left as it was).
std::optional<QString> keepUnreadableAside(const QString& path, int keep = kKeptAsideCopies,
                                           const QStringList& companions = {});

/// Creates `folder` with its missing parents; the folder itself is for its owner only (an
/// existing one loses any access of group and others). False when it cannot be made.
bool makeOwnerOnlyFolder(const QString& folder);

/// Whether a file can be created in `folder` (tried with a temporary file that is removed
/// again): false for a folder that is missing, read-only, full or not this user's.
bool canWriteIn(const QString& folder);

} // namespace tavrel::engine
