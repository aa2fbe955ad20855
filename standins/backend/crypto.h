#pragma once

#include <QByteArray>
#include <QList>

#include <string>

namespace tavrel::backend {

// AES-128-CBC with PKCS#7 padding; the response key serves as both key and IV,
// which is what the client's decryption step expects. Returns the raw cipher text.
QByteArray aes128CbcEncrypt(const QByteArray& plain, const QByteArray& key);

// Lower-case hex MD5 over the parts that are not blank after trimming, joined
// untrimmed in the order given: the request-signature rule both ends share.
QByteArray signature(const QList<QByteArray>& parts);

// Hex text of n cryptographically random bytes.
QByteArray randomHex(int bytes);

// What the store keeps of a password: "pbkdf2-sha256$<rounds>$<salt hex>$<hash hex>", never
// the password itself. An empty password (a guest's) is kept as the empty text.
std::string passwordHash(const std::string& password);

// Whether `password` is the one `stored` was made from; the empty text matches nothing.
bool passwordMatches(const std::string& stored, const std::string& password);

} // namespace tavrel::backend
