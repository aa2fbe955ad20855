#include "crypto.h"

#include <QCryptographicHash>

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

} // namespace tavrel::backend
