#include "response_reading.h"

#include <memory>

#include <openssl/evp.h>
#include "base/async/latch.h"

namespace tavrel::api {

namespace {

bool declaresJson(const QByteArray& contentType)
{
    const QByteArray type = contentType.split(';').value(0).trimmed().toLower();
    return type == "application/json" || type == "text/json" || type.endsWith("+json");
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

ResponseBody decodeResponseBody(const QByteArray& bytes, const QByteArray& contentType)
{
    if (bytes.isEmpty()) return std::monostate{};
    if (declaresJson(contentType)) {
        if (auto parsed = json::tryParseText(std::string_view(bytes.constData(), size_t(bytes.size())))) {
            if (parsed->is_string()) return QString::fromStdString(parsed->get_ref<const std::string&>());
            return std::move(*parsed);
        }
        // A body that only claims to be JSON (or nests too deep) reaches the steps as text;
        // they report it.
    }
    return QString::fromUtf8(bytes);
}

std::expected<QByteArray, QString> aes128CbcDecrypt(const QByteArray& cipher, const QByteArray& key)
{
    if (key.size() != 16) return std::unexpected(QStringLiteral("the response key is not 16 bytes"));
    if (cipher.isEmpty() || cipher.size() % 16 != 0)
        return std::unexpected(
            QStringLiteral("Invalid or corrupted pad block (cipher text of %1 bytes)").arg(cipher.size()));
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    QByteArray plain(cipher.size() + 16, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    int n = 0, tail = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, k) != 1
        || EVP_DecryptUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char*>(cipher.constData()),
                             int(cipher.size()))
            != 1)
        return std::unexpected(QStringLiteral("AES decryption failed"));
    if (EVP_DecryptFinal_ex(ctx.get(), out + n, &tail) != 1)
        return std::unexpected(QStringLiteral("Invalid or corrupted pad block"));
    plain.truncate(n + tail);
    return plain;
}

QByteArray aes128CbcEncrypt(const QByteArray& plain, const QByteArray& key)
{
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    QByteArray cipher(plain.size() + 16, Qt::Uninitialized);
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    int n = 0, tail = 0;
    if (key.size() != 16 || !ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, k) != 1
        || EVP_EncryptUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char*>(plain.constData()),
                             int(plain.size()))
            != 1
        || EVP_EncryptFinal_ex(ctx.get(), out + n, &tail) != 1)
        return {};
    cipher.truncate(n + tail);
    return cipher;
}

std::expected<void, QString> decryptResponseBody(ResponseBody& body, const QByteArray& key)
{
    // A decoded body is changed where it lies; a text one is parsed aside and replaces the text
    // only once everything worked. Nothing is copied: answers may be megabytes.
    Json parsed;
    Json* object = std::get_if<Json>(&body);
    if (const auto* text = std::get_if<QString>(&body)) {
        try {
            parsed = bodyAsJson(*text);
        } catch (const std::exception& e) {
            return std::unexpected(QString::fromStdString(e.what()));
        }
        if (!parsed.is_object())
            return std::unexpected(QStringLiteral("FormatException: the body is not a JSON object"));
        object = &parsed;
    } else if (!object || !object->is_object()) {
        return {};
    }
    const auto data = object->find("data");
    if (data == object->end() || !data->is_string()) return {};

    const QByteArray base64 = QByteArray::fromStdString(data->get_ref<const std::string&>());
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::unexpected(QStringLiteral("FormatException: Invalid Base64 text"));
    const auto plain = aes128CbcDecrypt(*decoded, key);
    if (!plain) return std::unexpected(plain.error());
    // Malformed UTF-8 becomes the replacement character, as a lenient decoder would give it.
    const QByteArray utf8 = QString::fromUtf8(*plain).toUtf8();
    const std::string_view text(utf8.constData(), size_t(utf8.size()));
    try {
        *data = json::parseText(text);
    } catch (const json::JsonTooDeep& e) {
        return std::unexpected(QStringLiteral("FormatException: ") + QString::fromStdString(e.what()));
    } catch (const json::JsonError&) {
        // Not JSON: the decrypted text itself is the data, and the caller reads it as such.
        *data = Json(std::string(text));
    }
    if (object == &parsed) body = std::move(parsed);
    return {};
}

ResponseFailure readingFailure(const std::exception& error)
{
    return ResponseFailure::api(-1, QStringLiteral("数据处理异常: ") + QString::fromUtf8(error.what()));
}

Result<Json> envelopeOf(ResponseBody body)
{
    if (std::holds_alternative<QString>(body)) {
        try {
            Json decoded = bodyAsJson(std::move(body));
            if (!decoded.is_object())
                throw json::JsonError(std::string("envelope: expected object, got ") + decoded.type_name());
            return decoded;
        } catch (const std::exception& e) {
            return std::unexpected(readingFailure(e));
        }
    }
    if (auto* j = std::get_if<Json>(&body); j && j->is_object()) return std::move(*j);
    return std::unexpected(ResponseFailure::api(-1, QStringLiteral("响应数据格式不正确: ") + bodyTypeName(body)));
}

Result<Json> rawEnvelopeOf(ResponseBody body)
{
    Json decoded;
    try {
        decoded = bodyAsJson(std::move(body));
    } catch (const std::exception& e) {
        return std::unexpected(readingFailure(e));
    }
    if (!decoded.is_object())
        return std::unexpected(
            ResponseFailure::api(-1, QStringLiteral("响应数据格式不正确: ") + bodyTypeName(ResponseBody(decoded))));
    return decoded;
}

Result<EnvelopeHead> envelopeHeadOf(const Json& envelope)
{
    try {
        return EnvelopeHead::read(envelope);
    } catch (const std::exception& e) {
        return std::unexpected(readingFailure(e));
    }
}

std::optional<ApiFailure> failureStatusEnvelope(const HttpFailure& failure)
{
    if (failure.kind != HttpFailureKind::badResponse || !failure.response
        || std::holds_alternative<std::monostate>(failure.response->body))
        return std::nullopt;
    Json body;
    try {
        body = bodyAsJson(failure.response->body);
    } catch (...) {
        rethrowIfAbandoned();
        return std::nullopt; // not an envelope: the transport's failure stands
    }
    if (!body.is_object()) return std::nullopt;
    ApiFailure out{-1, QStringLiteral("请求失败")};
    if (const auto c = body.find("errCode"); c != body.end() && !c->is_null()) {
        if (!c->is_number_integer()) return std::nullopt;
        out.code = c->get<qint64>();
    }
    if (const auto m = body.find("msg"); m != body.end() && !m->is_null()) {
        if (!m->is_string()) return std::nullopt;
        out.message = QString::fromStdString(m->get<std::string>());
    }
    return out;
}

} // namespace tavrel::api
