// An API answer from hostile bytes, the way the client reads it: the transport's decoding of
// the body, the decryption of "data", the envelope, the call's data through a mapper, and the
// failure a failure status carries.
//
// The first byte picks what the rest is:
//   bit 0 clear: the answer's body as the service sent it;
//   bit 0 set:   the plaintext of "data", encrypted under the response key and put in a
//                success envelope, so that mutations reach what decryption hands on;
//   bit 1:       the answer declares a JSON content type.
#include <cstddef>
#include <cstdint>

#include "app/core/api/response_reading.h"
#include "app/core/settings/build_settings.h"

using namespace tavrel;
using namespace tavrel::api;

namespace {

// A mapper that reads like the records do, so present data of the wrong shape fails it.
struct Probe {
    QString name;
    qint64 id = 0;
};
Probe readProbe(const Json& data)
{
    const json::Reader r(data);
    return Probe{r.get<QString>("name"), r.get<qint64>("id")};
}

void touch(const ResponseFailure& failure)
{
    volatile qsizetype sink = failure.toString().size();
    (void)sink;
}

// What `request` and `requestRaw` make of a 2xx body.
void readSuccess(const ResponseBody& body)
{
    if (const auto envelope = envelopeOf(body)) {
        const auto head = envelopeHeadOf(*envelope);
        if (!head) touch(head.error());
        else if (head->errCode != 0) touch(ResponseFailure::api(head->errCode, head->msg));
        else if (const auto data = envelope->find("data"); data != envelope->end() && !data->is_null()) {
            const std::function<Probe(const Json&)> mapper = readProbe;
            if (const auto mapped = mapEnvelopeData(mapper, *data); !mapped) touch(mapped.error());
            const auto model = ResponseModel<Json>::fromJson(*envelope, [](const Json& j) { return j; });
            if (!model.data) __builtin_trap();
        }
    } else {
        touch(envelope.error());
    }
    if (const auto raw = rawEnvelopeOf(body)) {
        if (const auto head = envelopeHeadOf(*raw); !head) touch(head.error());
    } else {
        touch(raw.error());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    static const QByteArray key = BuildSettings::defaults().responseKey.toUtf8();
    const std::uint8_t mode = data[0];
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (mode & 1) {
        const QByteArray cipher = aes128CbcEncrypt(bytes, key);
        if (!aes128CbcDecrypt(cipher, key) || *aes128CbcDecrypt(cipher, key) != bytes) __builtin_trap();
        bytes = R"({"errCode":0,"msg":"ok","data":")" + cipher.toBase64() + R"("})";
    }
    const QByteArray contentType = (mode & 2) ? QByteArray("application/json; charset=utf-8") : QByteArray("text/html");

    ResponseBody body = decodeResponseBody(bytes, contentType);
    const ResponseBody received = body;
    const auto decrypted = decryptResponseBody(body, key);
    // A failed decryption leaves the answer as it came.
    if (!decrypted && !(body == received)) __builtin_trap();
    volatile qsizetype sink = bodyTypeName(body).size();
    (void)sink;
    readSuccess(body);

    // The same body on a failure status.
    HttpFailure failure;
    failure.kind = HttpFailureKind::badResponse;
    failure.request.url = QUrl(QStringLiteral("https://api.example.test/api/node_list"));
    failure.response = HttpResponse{502, {}, received};
    if (const auto api = failureStatusEnvelope(failure)) touch(ResponseFailure::api(api->code, api->message));
    else touch(ResponseFailure::dioError(failure));
    return 0;
}
