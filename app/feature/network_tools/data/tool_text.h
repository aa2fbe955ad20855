#pragma once

// How the network tools turn an answer's bytes into text, by its Content-Type. Free of anything
// beyond base, so the fuzz targets build it.

#include <QByteArray>
#include <QString>
#include <expected>

namespace tavrel::tools {

/// The media type ("application/json", lower case) and the charset parameter (lower case, empty
/// when none) of a Content-Type value; fails when the value does not parse as a media type.
struct MediaType {
    QString type;
    QString charset;
};
std::expected<MediaType, QString> parseMediaType(const QByteArray& contentType);

/// Whether `type` is a JSON media type: application/json, application/dns-json or one ending in "+json".
bool isJsonMediaType(const QString& type);

/// `bytes` as text: a JSON media type without a charset is UTF-8; a charset that names a known
/// encoding (UTF-8, UTF-16/32 and their byte orders, ISO-8859-1/Latin-1, US-ASCII) decodes with
/// it; anything else, a missing Content-Type included, is ISO-8859-1. Strict: bytes that are
/// invalid in the chosen encoding, or a Content-Type that does not parse, fail with a text
/// that says so.
std::expected<QString, QString> decodeByContentType(const QByteArray& bytes, const QByteArray& contentType);

/// The text of the first `prefixBytes` bytes of `bytes` (a character cut at that point is left
/// out), while the whole is checked as `decodeByContentType` checks it, without its text being
/// held at once.
std::expected<QString, QString> decodePrefixByContentType(const QByteArray& bytes, const QByteArray& contentType,
                                                          qsizetype prefixBytes);

} // namespace tavrel::tools
