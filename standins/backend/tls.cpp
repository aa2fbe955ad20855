#include "tls.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSaveFile>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>

namespace tavrel::backend {
namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

constexpr int kCaDays = 3650;
constexpr int kServerDays = 825;

// A read-only BIO over `data` reads it in place: the bytes must outlive the BIO.
Bio memBio(const QByteArray& data = {})
{
    return Bio(data.isNull() ? BIO_new(BIO_s_mem()) : BIO_new_mem_buf(data.constData(), int(data.size())), BIO_free);
}

QByteArray bioText(BIO* bio)
{
    char* p = nullptr;
    const long n = BIO_get_mem_data(bio, &p);
    return QByteArray(p, int(n));
}

QByteArray keyPem(EVP_PKEY* key)
{
    Bio bio = memBio();
    PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio.get());
}

QByteArray certPem(X509* cert)
{
    Bio bio = memBio();
    PEM_write_bio_X509(bio.get(), cert);
    return bioText(bio.get());
}

PKey readKey(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return PKey(nullptr, EVP_PKEY_free);
    const QByteArray pem = f.readAll();
    Bio bio = memBio(pem);
    return PKey(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
}

Cert readCert(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return Cert(nullptr, X509_free);
    const QByteArray pem = f.readAll();
    Bio bio = memBio(pem);
    return Cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
}

bool writeFile(const QString& path, const QByteArray& data, bool secret)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) return false;
    if (secret) f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.commit();
}

// Valid now and for at least another day, so a reused certificate does not expire mid-run.
bool inValidity(X509* cert)
{
    time_t later = std::time(nullptr) + 86400;
    return X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 && X509_cmp_time(X509_get0_notAfter(cert), &later) > 0;
}

bool addExtension(X509* cert, X509* issuer, int nid, const QByteArray& value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.constData());
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Issues a certificate for `key`; a null issuer makes it self-signed.
Cert issue(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, int days,
           const QList<std::pair<int, QByteArray>>& extensions)
{
    Cert cert(X509_new(), X509_free);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f; // serials must be positive
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);

    X509_set_version(cert.get(), 2);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_time_adj_ex(X509_getm_notAfter(cert.get()), days, 0, nullptr);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Tavrel stand-ins"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);

    X509* signer = issuer ? issuer : cert.get();
    for (const auto& [nid, value] : extensions)
        if (!addExtension(cert.get(), signer, nid, value)) return Cert(nullptr, X509_free);
    if (X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) <= 0) return Cert(nullptr, X509_free);
    return cert;
}

bool coversName(X509* cert, const QString& name)
{
    const QByteArray n = name.toUtf8();
    if (!QHostAddress(name).isNull()) return X509_check_ip_asc(cert, n.constData(), 0) == 1;
    return X509_check_host(cert, n.constData(), size_t(n.size()), 0, nullptr) == 1;
}

QByteArray subjectAltNames(const QStringList& names)
{
    QByteArrayList entries;
    for (const QString& name : names) entries << (QHostAddress(name).isNull() ? "DNS:" : "IP:") + name.toUtf8();
    return entries.join(',');
}

} // namespace

bool isValidHostName(const QString& name)
{
    static const QRegularExpression dns(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?"
                                                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    return name.size() <= 253 && (!QHostAddress(name).isNull() || dns.match(name).hasMatch());
}

std::expected<TlsMaterial, QString> prepareTls(const QString& stateDir, const QStringList& hostNames)
{
    QStringList names{QStringLiteral("localhost"), QStringLiteral("127.0.0.1")};
    for (const QString& n : hostNames) {
        if (!isValidHostName(n)) return std::unexpected(QStringLiteral("invalid host name: %1").arg(n));
        if (!names.contains(n)) names << n;
    }
    QDir dir(stateDir);
    if (!dir.mkpath(QStringLiteral(".")))
        return std::unexpected(QStringLiteral("cannot create state dir %1").arg(stateDir));
    const QString caPath = dir.absoluteFilePath(QStringLiteral("ca.pem"));
    const QString caKeyPath = dir.absoluteFilePath(QStringLiteral("ca-key.pem"));
    const QString serverPath = dir.absoluteFilePath(QStringLiteral("server.pem"));
    const QString serverKeyPath = dir.absoluteFilePath(QStringLiteral("server-key.pem"));

    PKey caKey = readKey(caKeyPath);
    Cert ca = readCert(caPath);
    const bool caUsable = caKey && ca && inValidity(ca.get()) && X509_check_private_key(ca.get(), caKey.get()) == 1
        && X509_check_ca(ca.get()) >= 1;
    if (!caUsable) {
        caKey = PKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
        if (!caKey) return std::unexpected(QStringLiteral("cannot generate the CA key"));
        ca = issue(caKey.get(), "Tavrel Test CA", nullptr, nullptr, kCaDays,
                   {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                    {NID_key_usage, "critical,keyCertSign,cRLSign"},
                    {NID_subject_key_identifier, "hash"}});
        if (!ca || !writeFile(caKeyPath, keyPem(caKey.get()), true) || !writeFile(caPath, certPem(ca.get()), false))
            return std::unexpected(QStringLiteral("cannot create the test CA in %1").arg(stateDir));
    }

    PKey serverKey = readKey(serverKeyPath);
    Cert server = readCert(serverPath);
    bool serverUsable = caUsable && serverKey && server && inValidity(server.get())
        && X509_check_private_key(server.get(), serverKey.get()) == 1
        && X509_verify(server.get(), X509_get0_pubkey(ca.get())) == 1;
    for (const QString& n : names) serverUsable = serverUsable && coversName(server.get(), n);
    if (!serverUsable) {
        serverKey = PKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
        if (!serverKey) return std::unexpected(QStringLiteral("cannot generate the server key"));
        server = issue(serverKey.get(), "localhost", ca.get(), caKey.get(), kServerDays,
                       {{NID_basic_constraints, "critical,CA:FALSE"},
                        {NID_key_usage, "critical,digitalSignature"},
                        {NID_ext_key_usage, "serverAuth"},
                        {NID_subject_key_identifier, "hash"},
                        {NID_authority_key_identifier, "keyid:always"},
                        {NID_subject_alt_name, subjectAltNames(names)}});
        if (!server || !writeFile(serverKeyPath, keyPem(serverKey.get()), true)
            || !writeFile(serverPath, certPem(server.get()), false))
            return std::unexpected(QStringLiteral("cannot create the server certificate in %1").arg(stateDir));
    }

    TlsMaterial m{QSslCertificate(certPem(server.get()), QSsl::Pem),
                  QSslKey(keyPem(serverKey.get()), QSsl::Ec, QSsl::Pem), caPath};
    if (m.certificate.isNull() || m.key.isNull())
        return std::unexpected(QStringLiteral("Qt cannot load the generated server certificate or key"));
    return m;
}

} // namespace tavrel::backend
