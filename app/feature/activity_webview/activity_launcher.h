#pragma once

#include <QString>
#include <optional>

#include "base/di/container.h"
#include "app/core/router/router.h"
#include "app/feature/activity_webview/model/activity_args.h"

namespace tavrel::activity {

/// Opens campaign pages on the `/activity` route.
class ActivityLauncher {
public:
    /// The location pushed for `args`: "/activity?" followed by its encoded query.
    static QString location(const ActivityArgs& args);
    /// Pushes `/activity` with the query of a record (no signature, no extra parameters) and
    /// hands the record along as the navigation's extra value, marked trusted: `url` comes from
    /// the client's own data. Does not wait for the page.
    static void open(Router& router, QString bizCode, QString url, bool needLogin = false,
                     std::optional<QString> title = std::nullopt);
};

/// The invitation page's redirect address: `baseUrl` (one trailing "/" removed), the path
/// "/api/redirect/activity/invite" and the query app_key, lang.
QString buildInviteRedirectUrl(const QString& appKey, const QString& baseUrl, const QString& lang);

/// Opens the invitation campaign.
class ActivityLauncherInvite {
public:
    /// With a known API base address, opens the invitation page (login required, title
    /// "邀请绑定") through the router of `appRouterProvider`; without one it does nothing.
    /// The application key never reaches the log.
    static void openInvite(di::Container& container);
};

} // namespace tavrel::activity

namespace tavrel {
// Other features name these without the feature's namespace.
using activity::ActivityArgs;
using activity::ActivityLauncher;
using activity::ActivityLauncherInvite;
} // namespace tavrel
