#pragma once

#include <QString>
#include <QStringList>
#include <expected>
#include <map>
#include <vector>

#include "base/di/container.h"
#include "base/json/json_reader.h"

namespace tavrel {

/// What a deployment decides and the service shares with the client: where the API lives,
/// the keys both ends use, and the public endpoints of the tools. Compiled-in defaults,
/// overridden key by key by a JSON settings file (see loadBuildSettings).
struct BuildSettings {
    /// The production API hosts in fail-over order; the first is the default host.
    QStringList apiBaseUrls;
    /// The test API host; no request goes to it, only its host name is used.
    QString testApiBaseUrl;
    /// Sent as X-App-Key and signed; 16 letters and digits.
    QString appKey;
    /// AES-128 key and IV of the answers' data, and the request-signing secret; 16 characters.
    QString responseKey;
    /// Secret of the engine's control API; 16 letters and digits.
    QString controlApiSecret;
    /// Public endpoints the network tools call, by name.
    std::map<QString, QString> toolEndpoints;
    /// Sent as X-Api-Key with every WHOIS lookup, and only to the WHOIS endpoint's own origin;
    /// never logged.
    QString whoisApiKey;
    /// A PEM file of further certificate authorities the client trusts (empty: none).
    QString extraCaFile;
    /// The TCP ports a ping probe tries, in order (one or two, each 1-65535): 80, then 443.
    std::vector<int> pingProbePorts;

    bool operator==(const BuildSettings&) const = default;

    /// The values compiled into this build.
    static BuildSettings defaults();

    /// `base` with every key present in `settings` replaced. Fails (naming the key) when a
    /// value has the wrong type or form; then nothing of the file applies. A relative
    /// extraCaFile is taken relative to `relativeTo`.
    static std::expected<BuildSettings, QString> overlay(const BuildSettings& base, const json::Json& settings,
                                                         const QString& relativeTo = {});

    /// The named tool endpoint, or empty when this build has none by that name.
    QString toolEndpoint(const QString& name) const;
    /// The production host names and the test host name (`appApiHosts`).
    QStringList apiHostNames() const;
};

/// One settings file that was read (or could not be).
struct SettingsSource {
    QString path;
    bool applied = false;
    QString problem; ///< why the file was not applied; empty when it was
};

/// The settings of this process: defaults, then "settings.json" in the data folder (beside the
/// application library), then the file named by TAVREL_SETTINGS. A missing data-folder file is
/// normal; a file that cannot be read or is invalid is skipped as a whole with an error line
/// on the "settings" logger. `sources` reports what happened to each file.
BuildSettings loadBuildSettings(const QString& dataDir, const QString& envFile,
                                std::vector<SettingsSource>* sources = nullptr);

/// The folder the application library was loaded from.
QString applicationDataDir();

/// The settings of this process, loaded once on first read. Tests override it with a value.
extern const di::Provider<BuildSettings> buildSettingsProvider;

} // namespace tavrel
