#include "data_protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>

#include "base/files/stored_files.h"
#include "base/preferences/preference_store.h"
#include "base/logging/logger.h"

namespace tavrel::platform {

namespace {

constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), n) != 1)
        throw std::runtime_error("no secure random bytes available");
    return out;
}

struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

auto* bytes(QByteArray& b)
{
    return reinterpret_cast<unsigned char*>(b.data());
}
auto* bytes(const QByteArray& b)
{
    return reinterpret_cast<const unsigned char*>(b.constData());
}

} // namespace

QByteArray KeyFileDataProtection::key(bool create)
{
    const QString path = m_keyFile ? m_keyFile() : QString();
    if (path.isEmpty()) {
        if (m_memoryKey.isEmpty() && create) m_memoryKey = randomBytes(kKeySize);
        return m_memoryKey;
    }
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the sealing key");
        const QByteArray stored = file.readAll();
        if (stored.size() == kKeySize) {
            // Someone widened its permissions: nobody but the owner may read it.
            constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            if (file.permissions() & others) file.setPermissions(kOwnerOnly);
            return stored;
        }
        if (!create) return {};
        // A damaged key unseals nothing; keep it aside and start a new one.
        if (const auto aside = engine::keepUnreadableAside(path))
            logging::Logger::named("preferences")
                .warning("unusable sealing key kept as " + QFileInfo(*aside).fileName());
    }
    if (!create) return {};
    const QByteArray fresh = randomBytes(kKeySize);
    if (!engine::makeOwnerOnlyFolder(QFileInfo(path).absolutePath()))
        throw std::runtime_error("cannot create the sealing key's folder");
    QSaveFile file(path);
    // Owner-only before a single key byte is written.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(kOwnerOnly) || file.write(fresh) != fresh.size()
        || !file.commit())
        throw std::runtime_error("cannot store the sealing key: " + file.errorString().toStdString());
    return fresh;
}

QByteArray KeyFileDataProtection::seal(const QByteArray& plain)
{
    const QByteArray k = key(true);
    const QByteArray nonce = randomBytes(kNonceSize);
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(kTagSize, Qt::Uninitialized);
    CipherContext c;
    int len = 0;
    int total = 0;
    if (!c.ctx || EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, bytes(k), bytes(nonce)) != 1
        || EVP_EncryptUpdate(c.ctx, bytes(cipher), &len, bytes(plain), int(plain.size())) != 1)
        throw std::runtime_error("sealing failed");
    total = len;
    if (EVP_EncryptFinal_ex(c.ctx, bytes(cipher) + total, &len) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) != 1)
        throw std::runtime_error("sealing failed");
    cipher.resize(total + len);
    return nonce + cipher + tag;
}

QByteArray KeyFileDataProtection::unseal(const QByteArray& sealed)
{
    if (sealed.size() < kNonceSize + kTagSize) throw std::runtime_error("not sealed data");
    const QByteArray k = key(false);
    if (k.size() != kKeySize) throw std::runtime_error("no sealing key");
    const QByteArray nonce = sealed.left(kNonceSize);
    const QByteArray tag = sealed.right(kTagSize);
    const QByteArray cipher = sealed.mid(kNonceSize, sealed.size() - kNonceSize - kTagSize);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    CipherContext c;
    int len = 0;
    int total = 0;
    QByteArray tagCopy = tag;
    if (!c.ctx || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, bytes(k), bytes(nonce)) != 1
        || EVP_DecryptUpdate(c.ctx, bytes(plain), &len, bytes(cipher), int(cipher.size())) != 1)
        throw std::runtime_error("unsealing failed");
    total = len;
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tagCopy.data()) != 1
        || EVP_DecryptFinal_ex(c.ctx, bytes(plain) + total, &len) != 1)
        throw std::runtime_error("sealed data does not verify");
    plain.resize(total + len);
    return plain;
}

const di::Provider<std::shared_ptr<DataProtection>>
    dataProtectionProvider("dataProtectionProvider", [](di::Ref& ref) -> std::shared_ptr<DataProtection> {
        std::weak_ptr<PreferenceStore> store = ref.read(preferenceStorageProvider);
        return std::make_shared<KeyFileDataProtection>([store]() {
            auto s = store.lock();
            return s && !s->folder().isEmpty() ? QDir(s->folder()).filePath(KeyFileDataProtection::kKeyFileName)
                                               : QString();
        });
    });

} // namespace tavrel::platform
