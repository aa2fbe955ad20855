#pragma once

// Readable failure messages for the engine's records and enumerations in QCOMPARE (found by
// argument-dependent lookup).
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>
#include <vector>

#include "base/di/container.h"
#include "base/platform/app_folders.h"
#include "base/preferences/preference_store.h"
#include "engine/directories/app_directories.h"
#include "engine/identity/app_info.h"
#include "engine/preferences/engine_preferences.h"
#include "engine/options/singbox_config_option.h"
#include "engine/status/singbox_status.h"
#include "tests/support/await.h"

namespace tavrel::engine {

inline char* toString(ProxyType t)
{
    return qstrdup(proxyTypeName(t));
}
inline char* toString(const OptionalRange& r)
{
    return qstrdup(r.toString().toUtf8().constData());
}
inline char* toString(IPv6Mode v)
{
    return qstrdup(enumDebugText(v).toUtf8().constData());
}
inline char* toString(MuxProtocol v)
{
    return qstrdup(enumDebugText(v).toUtf8().constData());
}
inline char* toString(WarpDetourMode v)
{
    return qstrdup(enumDebugText(v).toUtf8().constData());
}
inline char* toString(const SingboxConfigOption& o)
{
    return qstrdup(o.toString().toUtf8().constData());
}

} // namespace tavrel::engine

namespace tavrel::test {

/// Application folders in a temporary directory that can be asked more than once.
/// (QCoro 0.8 moves from an lvalue handed to `co_return`, so `co_return m_member;` empties the
/// member: each answer here is a local copy.)
class EngineFolders final : public platform::ApplicationFolders {
public:
    explicit EngineFolders(QString support) : m_support(std::move(support)) { }
    QCoro::Task<QString> applicationSupportDirectory() override
    {
        QString copy = m_support;
        co_return copy;
    }
    QCoro::Task<QString> temporaryDirectory() override
    {
        QString temp = QDir::tempPath();
        co_return temp;
    }

private:
    QString m_support;
};

inline di::Override engineFoldersAt(const QString& support)
{
    return platform::applicationFoldersProvider.overrideWithValue(std::make_shared<EngineFolders>(support));
}

/// What the engine package's start-up has loaded when it reaches its profile repository:
/// folders under `support`, the application information and the preferences (`store`).
inline std::vector<di::Override> engineStartOverrides(const QString& support, std::shared_ptr<PreferenceStore> store)
{
    return {engineFoldersAt(support), engine::environmentProvider.overrideWithValue(Environment::prod),
            preferenceStorageProvider.overrideWithValue(std::move(store))};
}
/// Loads what engineStartOverrides provides, in the start-up's order.
inline void loadEngineStart(di::Container& c)
{
    await(c.future(engine::appDirectoriesProvider));
    await(c.future(engine::appInfoProvider));
    await(c.future(engine::sharedPreferencesProvider));
}

} // namespace tavrel::test
