#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

#include <expected>

namespace tavrel::backend {

struct TlsMaterial {
    QSslCertificate certificate; ///< server certificate, signed by the test CA
    QSslKey key; ///< its private key
    QString caFile; ///< absolute path of ca.pem, the file clients trust
};

// Makes (or reuses from an earlier run) the test CA and a server certificate for
// localhost, 127.0.0.1 and `hostNames` in `stateDir`. The CA is kept whenever it is
// still valid, so clients that already trust ca.pem go on trusting new server
// certificates.
std::expected<TlsMaterial, QString> prepareTls(const QString& stateDir, const QStringList& hostNames);

// True for names that may go into the certificate: IP addresses and DNS-style names.
bool isValidHostName(const QString& name);

} // namespace tavrel::backend
