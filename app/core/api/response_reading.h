#pragma once

// What the API client makes of an answer's body once the transport is done with it: the
// decryption of "data", the envelope and the failure an unreadable or failing answer ends in.
// Kept apart from the client so it can be driven with hostile bodies on its own.

#include <QByteArray>
#include <QString>
#include <exception>
#include <expected>
#include <functional>
#include <optional>

#include "app/core/api/http_types.h"
#include "app/core/api/response_model.h"
#include "base/async/latch.h"

namespace tavrel::api {

/// An answer's bytes as the steps get them: none when empty; decoded JSON when the answer
/// declares a JSON content type and is JSON (a JSON string as text); text otherwise.
ResponseBody decodeResponseBody(const QByteArray& bytes, const QByteArray& contentType);

/// AES-128-CBC with PKCS#7 padding, key and IV both `key` (16 bytes). Fails on a bad length or padding.
std::expected<QByteArray, QString> aes128CbcDecrypt(const QByteArray& cipher, const QByteArray& key);
/// The same cipher the other way (the benchmark and tests build service answers with it).
QByteArray aes128CbcEncrypt(const QByteArray& plain, const QByteArray& key);

/// Decrypts "data" of a 200 answer's body in place: a text "data" is Base64, then
/// AES-128-CBC; the plaintext becomes JSON when it is JSON and text otherwise. A body with
/// nothing to decrypt stays as it is. When decryption fails (so also for a plaintext nested
/// too deep to be read safely) the body is left untouched and the reason given.
std::expected<void, QString> decryptResponseBody(ResponseBody& body, const QByteArray& key);

/// "数据处理异常: " and the error.
ResponseFailure readingFailure(const std::exception& error);

/// The envelope object of a 2xx answer's body, for `request`: a text is decoded and must
/// be an object; any other body is "响应数据格式不正确".
Result<Json> envelopeOf(ResponseBody body);
/// The same for `requestRaw`: text is decoded first, then anything but an object is
/// "响应数据格式不正确" with the decoded value's type.
Result<Json> rawEnvelopeOf(ResponseBody body);
/// errCode and msg of an envelope object, or the reading failure when they are not a number
/// and a text.
Result<EnvelopeHead> envelopeHeadOf(const Json& envelope);

/// The api failure a failure status carries when its body is an envelope: "errCode" an
/// integer or missing (-1), "msg" a text or missing ("请求失败"). Nothing for any other answer
/// or failure: the transport's failure then stands.
std::optional<ApiFailure> failureStatusEnvelope(const HttpFailure& failure);

/// A call's data through its mapper: what the mapper throws is the reading failure
/// ("数据处理异常") of a std::exception, anything else unexpected.
template <class T>
Result<T> mapEnvelopeData(const std::function<T(const Json&)>& fromJson, const Json& data)
{
    try {
        return fromJson(data);
    } catch (const std::exception& e) {
        return std::unexpected(readingFailure(e));
    } catch (...) {
        rethrowIfAbandoned();
        return std::unexpected(ResponseFailure::unexpected(std::current_exception()));
    }
}

} // namespace tavrel::api
