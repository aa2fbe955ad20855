#include "http_types.h"

#include "base/async/async_value.h"

namespace tavrel::api {

QByteArray methodName(Method method)
{
    switch (method) {
    case Method::get: return "GET";
    case Method::post: return "POST";
    case Method::put: return "PUT";
    case Method::delete_: return "DELETE";
    }
    return "GET";
}

namespace {

QString jsonTypeName(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::null: return QStringLiteral("Null");
    case Json::value_t::object: return QStringLiteral("_Map<String, dynamic>");
    case Json::value_t::array: return QStringLiteral("List<dynamic>");
    case Json::value_t::string: return QStringLiteral("String");
    case Json::value_t::boolean: return QStringLiteral("bool");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return QStringLiteral("int");
    case Json::value_t::number_float: return QStringLiteral("double");
    case Json::value_t::binary:
    case Json::value_t::discarded: break;
    }
    return QStringLiteral("Object");
}

} // namespace

QString bodyTypeName(const ResponseBody& body)
{
    return std::visit(overloaded{
                          [](std::monostate) { return QStringLiteral("Null"); },
                          [](const QString&) { return QStringLiteral("String"); },
                          [](const Json& j) { return jsonTypeName(j); },
                      },
                      body);
}

Json bodyAsJson(ResponseBody body)
{
    if (auto* decoded = std::get_if<Json>(&body)) return std::move(*decoded);
    const auto* text = std::get_if<QString>(&body);
    if (!text) return Json(nullptr);
    const QByteArray utf8 = text->toUtf8();
    try {
        return json::parseText(std::string_view(utf8.constData(), size_t(utf8.size())));
    } catch (const std::exception& e) {
        throw json::JsonError(std::string("FormatException: ") + e.what());
    }
}

QByteArray HttpRequest::header(QByteArrayView name) const
{
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& [n, v] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    headers.append({name, value});
}

void HttpRequest::removeHeader(QByteArrayView name)
{
    headers.removeIf([name](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QByteArray HttpResponse::header(QByteArrayView name) const
{
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
    return {};
}

QString failureKindName(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::connectionTimeout: return QStringLiteral("connectionTimeout");
    case HttpFailureKind::sendTimeout: return QStringLiteral("sendTimeout");
    case HttpFailureKind::receiveTimeout: return QStringLiteral("receiveTimeout");
    case HttpFailureKind::badCertificate: return QStringLiteral("badCertificate");
    case HttpFailureKind::badResponse: return QStringLiteral("badResponse");
    case HttpFailureKind::cancel: return QStringLiteral("cancel");
    case HttpFailureKind::connectionError: return QStringLiteral("connectionError");
    case HttpFailureKind::unknown: return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

QString HttpFailure::causeTypeName() const
{
    switch (cause.type) {
    case FailureCause::Type::socket: return QStringLiteral("SocketException");
    case FailureCause::Type::tls: return QStringLiteral("HandshakeException");
    case FailureCause::Type::http: return QStringLiteral("HttpException");
    case FailureCause::Type::format: return QStringLiteral("FormatException");
    case FailureCause::Type::tooLarge: return QStringLiteral("ResponseTooLargeException");
    case FailureCause::Type::deadline: return QStringLiteral("DeadlineExceededException");
    case FailureCause::Type::redirect: return QStringLiteral("RedirectException");
    case FailureCause::Type::other: return QStringLiteral("Exception");
    case FailureCause::Type::none: break;
    }
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout: return QStringLiteral("TimeoutException");
    case HttpFailureKind::cancel: return QStringLiteral("CancelledException");
    default: return QStringLiteral("HttpFailure");
    }
}

QString HttpFailure::toString() const
{
    QString out = QStringLiteral("HttpFailure [%1]: %2 %3")
                      .arg(failureKindName(kind), QString::fromLatin1(request.method), targetOf(request.url));
    if (response) out += QStringLiteral(" status=") + QString::number(response->status);
    if (!message.isEmpty()) out += QStringLiteral(" ") + message;
    return out;
}

QString targetOf(const QUrl& url)
{
    QString out = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    if (url.port() >= 0) out += u':' + QString::number(url.port());
    return out + url.path(QUrl::FullyEncoded);
}

} // namespace tavrel::api
