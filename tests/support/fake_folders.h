#pragma once

#include <QDir>
#include <QTemporaryDir>

#include "base/platform/app_folders.h"

namespace tavrel::test {

/// Application folders inside a temporary directory.
class FakeApplicationFolders final : public platform::ApplicationFolders {
public:
    explicit FakeApplicationFolders(QString support) : m_support(std::move(support)) { }
    // A copy: QCoro 0.8 moves from an lvalue handed to co_return, which would empty the member.
    QCoro::Task<QString> applicationSupportDirectory() override { co_return QString(m_support); }
    QCoro::Task<QString> temporaryDirectory() override { co_return QDir::tempPath(); }

private:
    QString m_support;
};

inline di::Override foldersAt(const QString& support)
{
    return platform::applicationFoldersProvider.overrideWithValue(std::make_shared<FakeApplicationFolders>(support));
}

} // namespace tavrel::test
