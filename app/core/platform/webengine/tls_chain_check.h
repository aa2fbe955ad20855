#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

namespace tavrel::platform {

/// Whether `chain` (leaf first) verifies up to one of `authorities` and names `host` (a DNS
/// name or an IP address). Only `authorities` are trusted: the system's are not consulted.
bool chainVerifiesAgainst(const QList<QSslCertificate>& chain, const QList<QSslCertificate>& authorities,
                          const QString& host);

} // namespace tavrel::platform
