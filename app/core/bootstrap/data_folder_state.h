#pragma once

#include <QString>

#include "base/di/container.h"

namespace tavrel {

/// The data folder when start-up found that it cannot be written (read-only, full, another
/// user's); empty while it can be. The user is told so once at start; what needs to write there
/// (a connection's configuration and the helper's token) refuses with that cause instead of
/// failing half-way or in words that do not name it.
class UnwritableDataFolder final : public di::Notifier<QString> {
public:
    using di::Notifier<QString>::Notifier;
    /// Only start-up calls this.
    void set(QString folder) { setState(std::move(folder)); }
};
extern const di::NotifierProvider<UnwritableDataFolder> unwritableDataFolderProvider;

} // namespace tavrel
