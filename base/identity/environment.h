#pragma once

#include <QString>

#include "base/di/container.h"

namespace tavrel {

/// The build environment; start-up always sets `prod`.
enum class Environment { prod, dev };

/// The build environment of both packages. It has no value of its own: reading it without an
/// override raises "override environmentProvider", and start-up overrides it once.
extern const di::Provider<Environment> environmentProvider;

inline const char* environmentName(Environment e)
{
    return e == Environment::prod ? "prod" : "dev";
}

/// The release channel of the build.
enum class Release { general, googlePlay };

/// "general" or "google-play".
inline QString releaseKey(Release r)
{
    return r == Release::general ? QStringLiteral("general") : QStringLiteral("google-play");
}
/// The value name: "general" or "googlePlay".
inline QString releaseName(Release r)
{
    return r == Release::general ? QStringLiteral("general") : QStringLiteral("googlePlay");
}

/// The release whose key equals the build's release setting; `general` when none matches.
inline Release readRelease(const QString& buildSetting)
{
    for (Release r : {Release::general, Release::googlePlay})
        if (releaseKey(r) == buildSetting) return r;
    return Release::general;
}

/// The build's release setting; this build has none.
inline QString buildReleaseSetting()
{
#ifdef TAVREL_RELEASE
    return QStringLiteral(TAVREL_RELEASE);
#else
    return QString();
#endif
}

} // namespace tavrel
