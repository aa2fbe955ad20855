#include "crypto.h"

#include <QCryptographicHash>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace tavrel::backend {

QByteArray aes128CbcEncrypt(const QByteArray& plain, const QByteArray& key)
{
    if (key.size() != 16) return {};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, k) != 1) return {};
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int n = 0, tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_EncryptUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(plain.constData()),
                          int(plain.size()))
            != 1
        || EVP_EncryptFinal_ex(ctx.get(), o + n, &tail) != 1)
        return {};
    out.truncate(n + tail);
    return out;
}

QByteArray signature(const QList<QByteArray>& parts)
{
    QByteArray joined;
    for (const QByteArray& p : parts)
        if (!p.trimmed().isEmpty()) joined += p;
    return QCryptographicHash::hash(joined, QCryptographicHash::Md5).toHex();
}

QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1) qFatal("secure random generator failed");
    return raw.toHex();
}

namespace {

constexpr int kRounds = 10000;

QByteArray pbkdf2(const std::string& password, const QByteArray& salt, int rounds)
{
    QByteArray out(32, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), rounds,
                          EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        qFatal("PBKDF2 failed");
    return out;
}

} // namespace

std::string passwordHash(const std::string& password)
{
    if (password.empty()) return {};
    const QByteArray salt = QByteArray::fromHex(randomHex(16));
    return "pbkdf2-sha256$" + std::to_string(kRounds) + "$" + salt.toHex().toStdString() + "$"
        + pbkdf2(password, salt, kRounds).toHex().toStdString();
}

bool passwordMatches(const std::string& stored, const std::string& password)
{
    const QList<QByteArray> parts = QByteArray::fromStdString(stored).split('$');
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256") return false;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    if (!ok || rounds < 1 || rounds > 1000000) return false;
    const QByteArray salt = QByteArray::fromHex(parts[2]);
    const QByteArray expected = QByteArray::fromHex(parts[3]);
    if (salt.isEmpty() || expected.size() != 32) return false;
    const QByteArray actual = pbkdf2(password, salt, rounds);
    return CRYPTO_memcmp(actual.constData(), expected.constData(), size_t(expected.size())) == 0;
}

} // namespace tavrel::backend
