#include "version_update_info.h"

namespace tavrel::version_update {

namespace {

QString flag(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

VersionUpdateContent VersionUpdateContent::fromJson(const json::Reader& r)
{
    return {r.get<QString>("title"), r.get<QString>("content_html")};
}

json::Json VersionUpdateContent::toJson() const
{
    json::Json j = json::Json::object();
    j["title"] = json::utf8(title);
    j["content_html"] = json::utf8(contentHtml);
    return j;
}

QString VersionUpdateContent::toString() const
{
    return QStringLiteral("VersionUpdateContent(title: %1, contentHtml: %2)").arg(title, contentHtml);
}

VersionUpdateInfo VersionUpdateInfo::fromJson(const json::Reader& r)
{
    VersionUpdateInfo v;
    v.hasUpdate = r.get<bool>("has_update", false);
    v.forceUpdate = r.get<bool>("force_update", false);
    v.latestVersion = r.get<QString>("latest_version");
    v.downloadUrl = r.get<QString>("download_url");
    v.updateInfo = r.record("update_info", &VersionUpdateContent::fromJson).value_or(VersionUpdateContent{});
    return v;
}

json::Json VersionUpdateInfo::toJson() const
{
    json::Json j = json::Json::object();
    j["has_update"] = hasUpdate;
    j["force_update"] = forceUpdate;
    j["latest_version"] = json::utf8(latestVersion);
    j["download_url"] = json::utf8(downloadUrl);
    j["update_info"] = updateInfo.toJson();
    return j;
}

QString VersionUpdateInfo::toString() const
{
    return QStringLiteral("VersionUpdateInfo(hasUpdate: %1, forceUpdate: %2, latestVersion: %3, downloadUrl: %4, "
                          "updateInfo: %5)")
        .arg(flag(hasUpdate), flag(forceUpdate), latestVersion, downloadUrl, updateInfo.toString());
}

QString toString(const VersionUpdateState& state)
{
    return std::visit(overloaded{
                          [](const VersionUpdateInitial&) { return QStringLiteral("VersionUpdateState.initial()"); },
                          [](const VersionUpdateChecking&) { return QStringLiteral("VersionUpdateState.checking()"); },
                          [](const VersionUpdateNoUpdate&) { return QStringLiteral("VersionUpdateState.noUpdate()"); },
                          [](const VersionUpdateAvailable& a) {
                              return QStringLiteral("VersionUpdateState.updateAvailable(updateInfo: ")
                                  + a.updateInfo.toString() + QLatin1Char(')');
                          },
                          [](const VersionUpdateError& e) {
                              return QStringLiteral("VersionUpdateState.error(failure: ") + e.failure.toString()
                                  + QLatin1Char(')');
                          },
                      },
                      state);
}

QString typeName(const VersionUpdateState& state)
{
    return std::visit(overloaded{
                          [](const VersionUpdateInitial&) { return QStringLiteral("initial"); },
                          [](const VersionUpdateChecking&) { return QStringLiteral("checking"); },
                          [](const VersionUpdateNoUpdate&) { return QStringLiteral("noUpdate"); },
                          [](const VersionUpdateAvailable&) { return QStringLiteral("updateAvailable"); },
                          [](const VersionUpdateError&) { return QStringLiteral("error"); },
                      },
                      state);
}

} // namespace tavrel::version_update
