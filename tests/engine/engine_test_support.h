#pragma once

// Readable failure messages for the engine's records and enumerations in QCOMPARE (found by
// argument-dependent lookup).
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>

#include "app/core/di/container.h"
#include "app/core/platform/app_folders.h"
#include "engine/options/singbox_config_option.h"
#include "engine/status/singbox_status.h"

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
    explicit EngineFolders(QString support) : m_support(std::move(support)) {}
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

} // namespace tavrel::test
