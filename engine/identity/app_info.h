#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/identity/environment.h"

namespace tavrel {

/// The application key the service expects from this client: a build setting of the
/// application, which supplies it when it makes the container. Empty otherwise (the engine
/// package has no key of its own).
extern const di::Provider<QString> appKeyProvider;

/// Who this client is, for both packages: what every API request tells the service and what
/// the engine's user agent and start-up lines say. All fields take part in equality.
struct AppInfoEntity {
    QString name;
    QString version;
    QString buildNumber;
    QString packageName = QStringLiteral("com.kestro.dovrem");
    Release release = Release::general;
    QString operatingSystem = QStringLiteral("windows");
    QString operatingSystemVersion;
    Environment environment = Environment::prod;
    QString channel = QStringLiteral("main");
    QString adChannel = QStringLiteral("official");
    /// The application key shared with the service (a build setting).
    QString appKey;
    bool operator==(const AppInfoEntity&) const = default;

    /// The version for people: `version`, followed by " dev" outside production.
    QString presentVersion() const;
    /// "CorlixNext/<version> (<operatingSystem>) like ClashMeta v2ray sing-box".
    QString userAgent() const;
    /// Three lines: name and version, release, and the system the program runs on with
    /// `operatingSystemVersion`.
    QString format() const;
};

/// Builds the record once per process from the package-information and device-information plug-ins.
class AppInfo final : public di::AsyncNotifier<AppInfoEntity> {
public:
    explicit AppInfo(di::Ref ref) : m_ref(ref) { }

protected:
    QCoro::Task<AppInfoEntity> build() override;

private:
    di::Ref m_ref;
};
/// Kept alive; both packages' "app info" start-up steps await it.
extern const di::AsyncNotifierProvider<AppInfo> appInfoProvider;

namespace engine {
// The engine package's names for the same record, notifier and providers.
using tavrel::AppInfo;
using tavrel::AppInfoEntity;
using tavrel::appInfoProvider;
using tavrel::environmentProvider;
} // namespace engine

} // namespace tavrel
