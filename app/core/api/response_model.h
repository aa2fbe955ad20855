#pragma once

#include <QString>
#include <cmath>
#include <exception>
#include <expected>
#include <functional>
#include <optional>
#include <variant>

#include "app/core/api/http_types.h"
#include "base/async/async_value.h"
#include "base/json/json_reader.h"

namespace tavrel::api {

/// Reads the two fixed members of an envelope. Throws json::JsonError when "errCode" is not a
/// number (fractions are dropped) or "msg" is not a text.
struct EnvelopeHead {
    qint64 errCode = 0;
    QString msg;
    static EnvelopeHead read(const Json& envelope);
};

/// The service's answer envelope: errCode 0 is success; data is absent when missing or null.
template <class T>
struct ResponseModel {
    qint64 errCode = 0;
    QString msg;
    std::optional<T> data;

    bool operator==(const ResponseModel&) const = default;

    /// Reads an envelope; `mapData` turns a present data value into T (without one the data
    /// stays absent). Throws json::JsonError, or whatever the mapper throws.
    static ResponseModel fromJson(const Json& envelope, const std::function<T(const Json&)>& mapData)
    {
        const EnvelopeHead head = EnvelopeHead::read(envelope);
        ResponseModel out{head.errCode, head.msg, std::nullopt};
        if (mapData) {
            const auto it = envelope.find("data");
            if (it != envelope.end() && !it->is_null()) out.data = mapData(*it);
        }
        return out;
    }

    /// "ResponseModel<" type ">(code: " errCode ", msg: " msg ", data: " data ")".
    QString toString(const QString& typeName, const std::function<QString(const T&)>& printData) const
    {
        return QStringLiteral("ResponseModel<%1>(code: %2, msg: %3, data: %4)")
            .arg(typeName, QString::number(errCode), msg, data ? printData(*data) : QStringLiteral("null"));
    }
};

/// The service answered with a non-zero errCode, or its answer is unreadable.
struct ApiFailure {
    qint64 code = 0;
    QString message;
    bool operator==(const ApiFailure&) const = default;
};
/// The request failed in transport or by HTTP status, and no envelope could be read.
struct DioErrorFailure {
    HttpFailure error;
    std::optional<QString> stackTrace;
    bool operator==(const DioErrorFailure&) const = default;
};
/// Anything else that went wrong.
struct UnexpectedFailure {
    QString error;
    std::optional<QString> stackTrace;
    bool operator==(const UnexpectedFailure&) const = default;
};

/// How every API call can fail: api, dioError or unexpected, matched exhaustively.
class ResponseFailure {
public:
    using Variant = std::variant<ApiFailure, DioErrorFailure, UnexpectedFailure>;

    /// errCode and msg of an envelope (or -1 for an answer the client could not read).
    static ResponseFailure api(qint64 code, QString message)
    {
        return ResponseFailure(ApiFailure{code, std::move(message)});
    }
    /// A transport failure or a failure status without a readable envelope.
    static ResponseFailure dioError(HttpFailure error)
    {
        return ResponseFailure(DioErrorFailure{std::move(error), std::nullopt});
    }
    /// Any other error, by its text.
    static ResponseFailure unexpected(QString error, std::optional<QString> stackTrace = std::nullopt)
    {
        return ResponseFailure(UnexpectedFailure{std::move(error), std::move(stackTrace)});
    }
    /// Any other error, from what was thrown.
    static ResponseFailure unexpected(const std::exception_ptr& error);

    /// One callback per variant, in the order api, dioError, unexpected.
    template <class A, class D, class U>
    auto when(A&& onApi, D&& onDioError, U&& onUnexpected) const
    {
        return std::visit(
            overloaded{std::forward<A>(onApi), std::forward<D>(onDioError), std::forward<U>(onUnexpected)}, m_v);
    }

    const Variant& variant() const { return m_v; }
    const ApiFailure* asApi() const { return std::get_if<ApiFailure>(&m_v); }
    const DioErrorFailure* asDioError() const { return std::get_if<DioErrorFailure>(&m_v); }
    const UnexpectedFailure* asUnexpected() const { return std::get_if<UnexpectedFailure>(&m_v); }
    /// The request was given up on this side (its client closed or replaced, its transport
    /// retired, or refused while the session ends): the service may never have heard it.
    bool isCancelled() const
    {
        const auto* dio = asDioError();
        return dio && dio->error.kind == HttpFailureKind::cancel;
    }
    /// Refused before it went out because the session is ending: no network failure, nothing
    /// to retry, nothing to show as one.
    bool isSessionEndingRefusal() const
    {
        const auto* dio = asDioError();
        return dio && dio->error.kind == HttpFailureKind::cancel
            && dio->error.message == QLatin1String(kSessionEndingRefusal);
    }

    /// "ResponseFailure.api(code: …, message: …)" and the like.
    QString toString() const;

    bool operator==(const ResponseFailure&) const = default;

private:
    explicit ResponseFailure(Variant v) : m_v(std::move(v)) { }
    Variant m_v;
};

/// JSON data as an API call yields it. A wrapper rather than Json itself: nlohmann's
/// converting constructor makes std::expected<Json, …> unusable as a coroutine's result.
struct RawData {
    Json value;
    bool operator==(const RawData&) const = default;
};

/// A value or the failure of the API call that should have produced it.
template <class T>
using Result = std::expected<T, ResponseFailure>;

} // namespace tavrel::api
