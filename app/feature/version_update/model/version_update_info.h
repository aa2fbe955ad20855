#pragma once

#include <QString>
#include <variant>

#include "app/core/api/response_model.h"
#include "base/json/json_reader.h"

namespace tavrel::version_update {

/// The text of an update as the service words it (HTML fragments or plain text).
struct VersionUpdateContent {
    QString title;
    QString contentHtml;
    bool operator==(const VersionUpdateContent&) const = default;

    static VersionUpdateContent fromJson(const json::Reader& r);
    /// "title", "content_html".
    json::Json toJson() const;
    /// "VersionUpdateContent(title: …, contentHtml: …)".
    QString toString() const;
};

/// The service's answer to one version check. The client never compares versions itself:
/// the service alone decides whether an update is due and whether it is forced.
struct VersionUpdateInfo {
    bool hasUpdate = false;
    bool forceUpdate = false;
    QString latestVersion;
    QString downloadUrl;
    VersionUpdateContent updateInfo;
    bool operator==(const VersionUpdateInfo&) const = default;

    /// Each key strictly by its JSON kind; only a missing key or null gives the default.
    static VersionUpdateInfo fromJson(const json::Reader& r);
    /// Keys in the service's order, "update_info" last.
    json::Json toJson() const;
    /// "VersionUpdateInfo(hasUpdate: …, forceUpdate: …, latestVersion: …, downloadUrl: …, updateInfo: …)".
    QString toString() const;
};

/// No check has run in this notifier's life.
struct VersionUpdateInitial {
    bool operator==(const VersionUpdateInitial&) const = default;
};
/// A check is in flight.
struct VersionUpdateChecking {
    bool operator==(const VersionUpdateChecking&) const = default;
};
/// The service answered that no update is due.
struct VersionUpdateNoUpdate {
    bool operator==(const VersionUpdateNoUpdate&) const = default;
};
/// The service offers an update; the whole record goes to the dialog.
struct VersionUpdateAvailable {
    VersionUpdateInfo updateInfo;
    bool operator==(const VersionUpdateAvailable&) const = default;
};
/// The check failed.
struct VersionUpdateError {
    api::ResponseFailure failure;
    bool operator==(const VersionUpdateError&) const = default;
};

/// The states of one version check, matched exhaustively.
using VersionUpdateState = std::variant<VersionUpdateInitial, VersionUpdateChecking, VersionUpdateNoUpdate,
                                        VersionUpdateAvailable, VersionUpdateError>;

/// "VersionUpdateState.initial()", "VersionUpdateState.updateAvailable(updateInfo: …)", …
QString toString(const VersionUpdateState& state);
/// The variant's name: "initial", "checking", "noUpdate", "updateAvailable", "error".
QString typeName(const VersionUpdateState& state);

} // namespace tavrel::version_update
