#include "build_settings.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include "base/logging/logger.h"

namespace tavrel {

namespace {

const char* kEnvVariable = "TAVREL_SETTINGS";
const char* kFileName = "settings.json";

bool isKeyText(const QString& s, bool lowerOnly)
{
    if (s.size() != 16) return false;
    for (QChar c : s) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool lower = c >= u'a' && c <= u'z';
        const bool upper = c >= u'A' && c <= u'Z';
        if (!(digit || lower || (upper && !lowerOnly))) return false;
    }
    return true;
}

// An absolute address with a host; `schemes` lists the ones allowed.
bool isBaseUrl(const QString& text, const QStringList& schemes)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && schemes.contains(url.scheme()) && !url.host().isEmpty() && !url.hasQuery()
        && !url.hasFragment() && url.userInfo().isEmpty();
}

QString text(const json::Json& v, const char* key)
{
    if (!v.is_string()) throw json::JsonError(std::string(key) + ": expected string, got " + v.type_name());
    return QString::fromStdString(v.get<std::string>());
}

} // namespace

BuildSettings BuildSettings::defaults()
{
    BuildSettings s;
    s.apiBaseUrls = {QStringLiteral("https://api.tavrelnet.com"), QStringLiteral("https://api.tavrel-edge.net"),
                     QStringLiteral("https://gw.tavrelcloud.com")};
    s.testApiBaseUrl = QStringLiteral("http://test-api.tavrelnet.com");
    s.appKey = QStringLiteral("Tv7Kq2Xr9Lm4Pz8W");
    s.responseKey = QStringLiteral("k3v9x2m7q4w8z1p6");
    s.controlApiSecret = QStringLiteral("0Rmuvevdb94CPsrA");
    s.toolEndpoints = {};
    // The network tools' public services (app/feature/network_tools/data/tool_endpoints.h).
    s.toolEndpoints[QStringLiteral("dnsQuery")] = QStringLiteral("https://cloudflare-dns.com/dns-query");
    s.toolEndpoints[QStringLiteral("httpEcho")] = QStringLiteral("https://httpbin.org");
    s.toolEndpoints[QStringLiteral("jsonPlaceholder")] = QStringLiteral("https://jsonplaceholder.typicode.com");
    s.toolEndpoints[QStringLiteral("githubApi")] = QStringLiteral("https://api.github.com");
    // The speed test: files streamed for the download phases, a sink for the upload's POST
    // bodies, and the game server the gaming test probes.
    s.toolEndpoints[QStringLiteral("speedTestDownload")] =
        QStringLiteral("https://speed.cloudflare.com/__down?bytes=1000000000");
    s.toolEndpoints[QStringLiteral("speedTestUpload")] = QStringLiteral("https://speed.cloudflare.com/__up");
    s.toolEndpoints[QStringLiteral("speedTestWebsite")] = QStringLiteral("https://speedtest.tavrelnet.com/");
    s.toolEndpoints[QStringLiteral("speedTestVideo")] = QStringLiteral("https://speedtest.tavrelnet.com/test.mp4");
    s.toolEndpoints[QStringLiteral("speedTestFile")] = QStringLiteral("https://speedtest.tavrelnet.com/testfile.zip");
    s.toolEndpoints[QStringLiteral("speedTestGaming")] = QStringLiteral("http://game.speedtest.tavrelnet.com:9999");
    s.pingProbePorts = {80, 443};
    // WHOIS and IP lookup: the WHOIS REST API (its key below) and the IP-geolocation service,
    // whose `/json` without an address is also the first public-address provider.
    s.toolEndpoints[QStringLiteral("whoisApi")] = QStringLiteral("https://api.api-ninjas.com/v1/whois");
    s.toolEndpoints[QStringLiteral("ipGeolocation")] = QStringLiteral("http://ip-api.com/json");
    s.whoisApiKey = QStringLiteral("demo");
    // Network information: the other four public-address providers, in the order they are
    // asked, and the four connectivity targets (host and port; the scheme only names a port).
    s.toolEndpoints[QStringLiteral("publicIpText")] = QStringLiteral("https://ifconfig.me/ip");
    s.toolEndpoints[QStringLiteral("publicIpPage")] = QStringLiteral("http://checkip.dyndns.org/");
    s.toolEndpoints[QStringLiteral("publicIpJson")] = QStringLiteral("https://api.ipify.org/");
    s.toolEndpoints[QStringLiteral("publicIpInfo")] = QStringLiteral("https://ipinfo.io/json");
    s.toolEndpoints[QStringLiteral("connectivityGlobal")] = QStringLiteral("https://www.google.com:443");
    s.toolEndpoints[QStringLiteral("connectivityChina")] = QStringLiteral("https://www.baidu.com:443");
    s.toolEndpoints[QStringLiteral("connectivityDns1")] = QStringLiteral("http://8.8.8.8:53");
    s.toolEndpoints[QStringLiteral("connectivityDns2")] = QStringLiteral("http://114.114.114.114:53");
    return s;
}

std::expected<BuildSettings, QString> BuildSettings::overlay(const BuildSettings& base, const json::Json& settings,
                                                             const QString& relativeTo)
{
    if (!settings.is_object()) return std::unexpected(QStringLiteral("the settings must be a JSON object"));
    BuildSettings out = base;
    try {
        for (const auto& [key, value] : settings.items()) {
            if (key == "apiBaseUrls") {
                if (!value.is_array() || value.empty())
                    return std::unexpected(QStringLiteral("apiBaseUrls: expected a non-empty list of addresses"));
                QStringList urls;
                for (const auto& item : value) {
                    const QString url = text(item, "apiBaseUrls[]");
                    // Tokens and keys travel to these hosts: never in the clear.
                    if (!isBaseUrl(url, {QStringLiteral("https")}))
                        return std::unexpected(QStringLiteral("apiBaseUrls: not an https base address: ") + url);
                    urls << url;
                }
                out.apiBaseUrls = urls;
            } else if (key == "testApiBaseUrl") {
                const QString url = text(value, "testApiBaseUrl");
                if (!isBaseUrl(url, {QStringLiteral("http"), QStringLiteral("https")}))
                    return std::unexpected(QStringLiteral("testApiBaseUrl: not a base address: ") + url);
                out.testApiBaseUrl = url;
            } else if (key == "appKey") {
                out.appKey = text(value, "appKey");
                if (!isKeyText(out.appKey, false))
                    return std::unexpected(QStringLiteral("appKey: expected 16 letters and digits"));
            } else if (key == "responseKey") {
                out.responseKey = text(value, "responseKey");
                if (!isKeyText(out.responseKey, true))
                    return std::unexpected(QStringLiteral("responseKey: expected 16 lower-case letters and digits"));
            } else if (key == "controlApiSecret") {
                out.controlApiSecret = text(value, "controlApiSecret");
                if (!isKeyText(out.controlApiSecret, false))
                    return std::unexpected(QStringLiteral("controlApiSecret: expected 16 letters and digits"));
            } else if (key == "toolEndpoints") {
                if (!value.is_object()) return std::unexpected(QStringLiteral("toolEndpoints: expected an object"));
                for (const auto& [name, entry] : value.items()) {
                    const QString address = text(entry, "toolEndpoints");
                    const QUrl url(address, QUrl::StrictMode);
                    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
                        return std::unexpected(
                            QStringLiteral("toolEndpoints.%1: not an address").arg(QString::fromStdString(name)));
                    out.toolEndpoints[QString::fromStdString(name)] = address;
                }
            } else if (key == "pingProbePorts") {
                if (!value.is_array() || value.empty() || value.size() > 2)
                    return std::unexpected(QStringLiteral("pingProbePorts: expected one or two ports"));
                std::vector<int> ports;
                for (const auto& item : value) {
                    if (!item.is_number_integer() || item.get<std::int64_t>() < 1 || item.get<std::int64_t>() > 65535)
                        return std::unexpected(QStringLiteral("pingProbePorts: a port is 1-65535"));
                    ports.push_back(int(item.get<std::int64_t>()));
                }
                out.pingProbePorts = ports;
            } else if (key == "whoisApiKey") {
                const QString apiKey = text(value, "whoisApiKey");
                // It travels as a header value: visible ASCII only.
                const bool headerSafe = !apiKey.isEmpty() && std::all_of(apiKey.begin(), apiKey.end(), [](QChar c) {
                    return c.unicode() > 0x20 && c.unicode() < 0x7F;
                });
                if (!headerSafe)
                    return std::unexpected(QStringLiteral("whoisApiKey: expected visible ASCII characters"));
                out.whoisApiKey = apiKey;
            } else if (key == "extraCaFile") {
                const QString file = text(value, "extraCaFile");
                out.extraCaFile = file.isEmpty() || QDir::isAbsolutePath(file) || relativeTo.isEmpty()
                    ? file
                    : QDir(relativeTo).absoluteFilePath(file);
            } else {
                return std::unexpected(QStringLiteral("unknown setting: ") + QString::fromStdString(key));
            }
        }
    } catch (const std::exception& e) {
        return std::unexpected(QString::fromStdString(e.what()));
    }
    return out;
}

QString BuildSettings::toolEndpoint(const QString& name) const
{
    const auto it = toolEndpoints.find(name);
    return it == toolEndpoints.end() ? QString() : it->second;
}

QStringList BuildSettings::apiHostNames() const
{
    QStringList hosts;
    for (const QString& url : QStringList{testApiBaseUrl} + apiBaseUrls) {
        const QString host = QUrl(url).host();
        if (!host.isEmpty() && !hosts.contains(host)) hosts << host;
    }
    return hosts;
}

BuildSettings loadBuildSettings(const QString& dataDir, const QString& envFile, std::vector<SettingsSource>* sources)
{
    const auto& log = logging::Logger::named("settings");
    BuildSettings settings = BuildSettings::defaults();
    const auto apply = [&](const QString& path, bool mustExist) {
        SettingsSource source{path, false, {}};
        QFile file(path);
        if (!file.exists() && !mustExist) return;
        if (!file.open(QIODevice::ReadOnly)) {
            source.problem = QStringLiteral("cannot read: ") + file.errorString();
        } else {
            const QByteArray bytes = file.readAll();
            const auto parsed = json::tryParseText(std::string_view(bytes.constData(), size_t(bytes.size())));
            if (!parsed) {
                source.problem = QStringLiteral("not valid JSON");
            } else if (auto next = BuildSettings::overlay(settings, *parsed, QFileInfo(path).absolutePath())) {
                settings = std::move(*next);
                source.applied = true;
            } else {
                source.problem = next.error();
            }
        }
        // Only the file and the reason are logged: the file holds keys.
        if (!source.applied) log.error(QStringLiteral("settings file %1 ignored: %2").arg(path, source.problem));
        if (sources) sources->push_back(source);
    };
    if (!dataDir.isEmpty()) apply(QDir(dataDir).filePath(QString::fromLatin1(kFileName)), false);
    if (!envFile.isEmpty()) apply(envFile, true);
    return settings;
}

QString applicationDataDir()
{
#if defined(Q_OS_UNIX)
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&applicationDataDir), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#elif defined(Q_OS_WIN)
    HMODULE module = nullptr;
    wchar_t path[MAX_PATH];
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&applicationDataDir), &module)
        && GetModuleFileNameW(module, path, MAX_PATH))
        return QFileInfo(QString::fromWCharArray(path)).absolutePath();
#endif
    return {};
}

const di::Provider<BuildSettings> buildSettingsProvider("buildSettingsProvider", [](di::Ref&) {
    return loadBuildSettings(applicationDataDir(), qEnvironmentVariable(kEnvVariable));
});

} // namespace tavrel
