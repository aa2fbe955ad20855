#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "base/di/container.h"

namespace tavrel::platform {

/// The operating system's per-user data protection: what it seals only this user can unseal.
class DataProtection {
public:
    virtual ~DataProtection() = default;
    /// Seals `plain`; raises when it cannot.
    virtual QByteArray seal(const QByteArray& plain) = 0;
    /// The plain bytes of `sealed`; raises when they are not sealed for this user (or altered).
    virtual QByteArray unseal(const QByteArray& sealed) = 0;
};

/// Stand-in for the per-user protection of Windows: AES-256-GCM under a random key kept in an
/// owner-only (0600) file. `keyFile` gives the file's path when needed; an empty path keeps
/// the key in memory for the life of the process.
class KeyFileDataProtection final : public DataProtection {
public:
    explicit KeyFileDataProtection(std::function<QString()> keyFile) : m_keyFile(std::move(keyFile)) { }
    QByteArray seal(const QByteArray& plain) override;
    QByteArray unseal(const QByteArray& sealed) override;

    /// Name of the key file beside the preferences file.
    static constexpr const char* kKeyFileName = "preferences.key";

private:
    /// The key; `create` makes one when none is stored yet.
    QByteArray key(bool create);

    std::function<QString()> m_keyFile;
    QByteArray m_memoryKey;
};

/// The plug-in instance: by default its key file sits beside the preference store's file.
extern const di::Provider<std::shared_ptr<DataProtection>> dataProtectionProvider;

} // namespace tavrel::platform
