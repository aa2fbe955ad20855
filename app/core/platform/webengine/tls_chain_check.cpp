#include "app/core/platform/webengine/tls_chain_check.h"

#include <memory>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

namespace tavrel::platform {

namespace {
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr toX509(const QSslCertificate& certificate)
{
    const QByteArray der = certificate.toDer();
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &bytes, der.size()));
}
} // namespace

bool chainVerifiesAgainst(const QList<QSslCertificate>& chain, const QList<QSslCertificate>& authorities,
                          const QString& host)
{
    if (chain.isEmpty() || authorities.isEmpty() || host.isEmpty()) return false;
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    for (const auto& authority : authorities) {
        const X509Ptr x = toX509(authority);
        if (!x || X509_STORE_add_cert(store.get(), x.get()) != 1) return false;
    }
    auto freeStack = [](STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); };
    std::unique_ptr<STACK_OF(X509), decltype(freeStack)> intermediates(sk_X509_new_null(), freeStack);
    for (qsizetype i = 1; i < chain.size(); ++i) {
        X509Ptr x = toX509(chain[i]);
        if (!x || !sk_X509_push(intermediates.get(), x.get())) return false;
        x.release();
    }
    const X509Ptr leaf = toX509(chain.first());
    if (!leaf) return false;
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    if (X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), intermediates.get()) != 1) return false;
    X509_VERIFY_PARAM* params = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_purpose(params, X509_PURPOSE_SSL_SERVER);
    const QByteArray name = host.toUtf8();
    // An address is matched against the certificate's IP entries, a name against its DNS ones.
    if (X509_VERIFY_PARAM_set1_ip_asc(params, name.constData()) != 1
        && X509_VERIFY_PARAM_set1_host(params, name.constData(), size_t(name.size())) != 1)
        return false;
    return X509_verify_cert(context.get()) == 1;
}

} // namespace tavrel::platform
