#include "http_test_records.h"

#include <QRegularExpression>
#include <algorithm>
#include <QStringEncoder>

#include "app/feature/network_tools/data/tool_records.h"
#include "app/feature/network_tools/data/tool_text.h"
#include "app/feature/network_tools/model/tool_input.h"

namespace tavrel::tools {

namespace {

const char* const kMethodNames[] = {"GET", "POST", "PUT", "DELETE", "HEAD", "OPTIONS", "PATCH"};

HeaderPairs readHeaderMap(const json::Reader& r, std::string_view key, bool required)
{
    HeaderPairs out;
    const auto it = r.raw().find(std::string(key));
    if (it == r.raw().end() || it->is_null()) {
        if (required) throw json::JsonError(r.path() + "." + std::string(key) + ": missing");
        return out;
    }
    if (!it->is_object()) throw json::JsonError(r.path() + "." + std::string(key) + ": expected an object");
    for (const auto& [name, value] : it->items()) {
        if (!value.is_string()) throw json::JsonError(r.path() + "." + std::string(key) + ": values must be text");
        out.emplace_back(QString::fromStdString(name), QString::fromStdString(value.get<std::string>()));
    }
    return out;
}

json::Json headerMapJson(const HeaderPairs& headers)
{
    json::Json out = json::Json::object();
    for (const auto& [name, value] : headers) out[json::utf8(name)] = json::utf8(value);
    return out;
}

json::Json optionalText(const std::optional<QString>& v)
{
    return v ? json::Json(json::utf8(*v)) : json::Json(nullptr);
}

QString capped(const QString& text)
{
    return capText(text, kHttpHistoryBodyChars);
}

} // namespace

QString httpMethodName(HttpMethod method)
{
    return QString::fromLatin1(kMethodNames[int(method)]);
}

std::optional<HttpMethod> httpMethodFromName(const QString& name)
{
    for (const HttpMethod m : kHttpMethods)
        if (name == QLatin1String(kMethodNames[int(m)])) return m;
    return std::nullopt;
}

bool httpMethodSendsBody(HttpMethod method)
{
    return method == HttpMethod::post || method == HttpMethod::put || method == HttpMethod::patch;
}

HttpTestRequest HttpTestRequest::fromJson(const json::Reader& r)
{
    HttpTestRequest out;
    out.url = readRequiredText(r, "url");
    const auto method = httpMethodFromName(readRequiredText(r, "method"));
    if (!method) throw json::JsonError(r.path() + ".method: not an HTTP method");
    out.method = *method;
    out.headers = readHeaderMap(r, "headers", false);
    out.body = r.optional<QString>("body");
    out.timeout = readTruncatedInt(r, "timeout", 30);
    return out;
}

json::Json HttpTestRequest::toJson() const
{
    json::Json j = json::Json::object();
    j["url"] = json::utf8(url);
    j["method"] = json::utf8(httpMethodName(method));
    j["headers"] = headerMapJson(headers);
    j["body"] = optionalText(body);
    j["timeout"] = timeout;
    return j;
}

HttpTestResult HttpTestResult::fromJson(const json::Reader& r)
{
    HttpTestResult out;
    for (const char* key : {"statusCode", "responseTime", "contentLength"})
        if (!r.raw().contains(key) || r.raw()[key].is_null()) throw json::JsonError(r.path() + "." + key + ": missing");
    out.statusCode = readTruncatedInt(r, "statusCode");
    out.statusMessage = readRequiredText(r, "statusMessage");
    out.headers = readHeaderMap(r, "headers", true);
    out.body = readRequiredText(r, "body");
    out.responseTime = readTruncatedInt(r, "responseTime");
    out.contentLength = readTruncatedInt(r, "contentLength");
    out.timestamp = readToolTime(r, "timestamp");
    out.error = r.optional<QString>("error");
    return out;
}

json::Json HttpTestResult::toJson() const
{
    json::Json j = json::Json::object();
    j["statusCode"] = statusCode;
    j["statusMessage"] = json::utf8(statusMessage);
    j["headers"] = headerMapJson(headers);
    j["body"] = json::utf8(body);
    j["responseTime"] = responseTime;
    j["contentLength"] = contentLength;
    j["timestamp"] = json::utf8(toolTimeText(timestamp));
    j["error"] = optionalText(error);
    return j;
}

HttpTestHistory HttpTestHistory::fromJson(const json::Reader& r)
{
    HttpTestHistory out;
    out.id = readRequiredText(r, "id");
    const auto request = r.record<HttpTestRequest>("request", &HttpTestRequest::fromJson);
    if (!request) throw json::JsonError(r.path() + ".request: missing");
    out.request = *request;
    out.result = r.record<HttpTestResult>("result", &HttpTestResult::fromJson);
    out.createdAt = readToolTime(r, "createdAt");
    return out;
}

json::Json HttpTestHistory::toJson() const
{
    json::Json j = json::Json::object();
    j["id"] = json::utf8(id);
    j["request"] = request.toJson();
    j["result"] = result ? result->toJson() : json::Json(nullptr);
    j["createdAt"] = json::utf8(toolTimeText(createdAt));
    return j;
}

QString bodyTooLargeText()
{
    return QStringLiteral("响应正文超过 %1 MB 上限，已停止读取").arg(kHttpTestBodyLimit / (1024 * 1024));
}

HeaderPairs mergeHeaders(const HeaderPairs& headers)
{
    HeaderPairs out;
    for (const auto& header : headers) {
        const QString& name = header.first; // a named reference: clang 14 cannot capture a binding
        auto same = std::find_if(out.begin(), out.end(),
                                 [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
        if (same == out.end()) out.push_back(header);
        else *same = header;
    }
    return out;
}

std::optional<QString> headerValue(const HeaderPairs& headers, const QString& name)
{
    std::optional<QString> found;
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) found = v;
    return found;
}

QString contentTypeForBody(const std::optional<QString>& given)
{
    if (!given) return QStringLiteral("text/plain; charset=utf-8");
    const auto media = parseMediaType(given->toLatin1());
    if (!media || !media->charset.isEmpty()) return *given;
    const QString& t = media->type;
    const bool textual = t.startsWith(u"text/") || t == u"application/xml"
        || t == u"application/xml-external-parsed-entity" || t == u"application/xml-dtd" || t.endsWith(u"+xml");
    return textual ? *given + QStringLiteral("; charset=utf-8") : *given;
}

std::expected<QByteArray, QString> encodeRequestBody(const QString& body, const QString& contentType)
{
    const auto media = parseMediaType(contentType.toLatin1());
    const QString charset = media ? media->charset : QString();
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::Utf8;
    if (!charset.isEmpty()) {
        if (charset == u"us-ascii" || charset == u"ascii" || charset == u"latin1" || charset == u"iso-8859-1") {
            const char16_t limit = charset.contains(u"ascii") ? 0x7F : 0xFF;
            for (const QChar c : body)
                if (c.unicode() > limit)
                    return std::unexpected(QStringLiteral("请求正文含有 %1 无法表示的字符").arg(charset));
            return body.toLatin1();
        }
        encoding = QStringConverter::encodingForName(charset.toLatin1().constData());
        if (!encoding || *encoding == QStringConverter::System) encoding = QStringConverter::Utf8;
    }
    QStringEncoder encoder(*encoding, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(body);
    if (encoder.hasError()) return std::unexpected(QStringLiteral("请求正文无法按 %1 编码").arg(charset));
    return bytes;
}

HeaderPairs responseHeaders(const std::vector<std::pair<QByteArray, QByteArray>>& raw)
{
    HeaderPairs out;
    for (const auto& [name, value] : raw) {
        const QString key = QString::fromLatin1(name).toLower();
        QString text = QString::fromLatin1(value);
        while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
        auto same = std::find_if(out.begin(), out.end(), [&](const auto& h) { return h.first == key; });
        if (same == out.end()) out.emplace_back(key, text);
        else same->second += QLatin1Char(',') + text;
    }
    return out;
}

QString reindentJson(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 2);
    int depth = 0;
    const auto newline = [&] {
        out += QLatin1Char('\n');
        out += QString(2 * std::max(depth, 0), QLatin1Char(' '));
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            // A string as written, escapes included.
            qsizetype j = i + 1;
            while (j < n && text[j] != u'"') j += text[j] == u'\\' ? 2 : 1;
            out += text.mid(i, std::min(j, n - 1) - i + 1);
            i = j;
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') continue;
        if (c == u'{' || c == u'[') {
            qsizetype next = i + 1;
            while (next < n
                   && (text[next] == u' ' || text[next] == u'\t' || text[next] == u'\n' || text[next] == u'\r'))
                ++next;
            out += c;
            if (next < n && (text[next] == u'}' || text[next] == u']')) {
                out += text[next];
                i = next;
                continue;
            }
            ++depth;
            newline();
        } else if (c == u'}' || c == u']') {
            --depth;
            newline();
            out += c;
        } else if (c == u',') {
            out += c;
            newline();
        } else if (c == u':') {
            out += QStringLiteral(": ");
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

bool claimsJson(const std::optional<QString>& contentType)
{
    return contentType && contentType->contains(QLatin1String("application/json"));
}

bool isValidJson(const QByteArray& utf8)
{
    return json::Json::accept(utf8.constBegin(), utf8.constEnd());
}

} // namespace

QString formatBody(const QString& body, const std::optional<QString>& contentType)
{
    if (!claimsJson(contentType) || !isValidJson(body.toUtf8())) return body;
    return reindentJson(body);
}

std::expected<HttpBodyPreview, QString> previewHttpBody(const QByteArray& body, const QByteArray& contentType,
                                                        qsizetype previewBytes)
{
    const std::optional<QString> type =
        contentType.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromLatin1(contentType));
    HttpBodyPreview out;
    out.bytes = body.size();
    if (body.size() <= previewBytes) {
        auto text = decodeByContentType(body, contentType);
        if (!text) return std::unexpected(text.error());
        out.text = formatBody(*text, type);
        return out;
    }
    auto prefix = decodePrefixByContentType(body, contentType, previewBytes);
    if (!prefix) return std::unexpected(prefix.error());
    out.truncated = true;
    bool json = false;
    if (claimsJson(type)) {
        // The whole answer must be JSON for its preview to be laid out as JSON. A UTF-8 body is
        // checked as it is; another charset only after decoding (rare: JSON is UTF-8).
        const auto media = parseMediaType(contentType);
        const bool utf8 =
            media && (media->charset.isEmpty() || media->charset == u"utf-8" || media->charset == u"utf8");
        if (utf8) json = isValidJson(body);
        else if (const auto whole = decodeByContentType(body, contentType)) json = isValidJson(whole->toUtf8());
    }
    out.text = json ? reindentJson(*prefix) : *prefix;
    return out;
}

std::expected<QUrl, QString> testUrlOf(const QString& text)
{
    if (text.trimmed().isEmpty()) return std::unexpected(QStringLiteral("请输入有效的 URL"));
    if (text.contains(QLatin1Char(' '))) return std::unexpected(QStringLiteral("URL 不能含有空格"));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && !scheme.isEmpty() && scheme != u"http" && scheme != u"https")
        return std::unexpected(QStringLiteral("只支持 http 和 https 地址"));
    if (!url.isValid() || scheme.isEmpty())
        return std::unexpected(QStringLiteral("URL 格式不正确，例如 https://example.com/path"));
    const QString host = url.host();
    if (host.isEmpty()) return std::unexpected(QStringLiteral("URL 没有主机名"));
    if (!ipAddressOf(host) && domainNameProblem(host))
        return std::unexpected(QStringLiteral("URL 的主机名无效: ") + host);
    return url;
}

bool crossesOrigin(const QUrl& from, const QUrl& to)
{
    const auto port = [](const QUrl& u) { return u.port(u.scheme().toLower() == u"https" ? 443 : 80); };
    return from.scheme().toLower() != to.scheme().toLower() || from.host().toLower() != to.host().toLower()
        || port(from) != port(to);
}

bool downgrades(const QUrl& from, const QUrl& to)
{
    return from.scheme().toLower() == u"https" && to.scheme().toLower() != u"https";
}

QString downgradeRefusedText(const QUrl& to)
{
    return QStringLiteral("已拒绝从 https 重定向到不加密的地址: ")
        + to.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

bool isCredentialHeader(const QString& name)
{
    static const QRegularExpression credential(QStringLiteral("token|key|auth|cookie|session|secret|password"),
                                               QRegularExpression::CaseInsensitiveOption);
    return credential.match(name).hasMatch();
}

HeaderPairs headersForOtherOrigin(const HeaderPairs& headers)
{
    HeaderPairs out;
    for (const auto& h : headers)
        for (const char* allowed : {"Accept", "Accept-Language", "Content-Type", "User-Agent"})
            if (h.first.trimmed().compare(QLatin1String(allowed), Qt::CaseInsensitive) == 0) out.push_back(h);
    return out;
}

HttpTestRequest redactedForHistory(HttpTestRequest request)
{
    for (auto& [name, value] : request.headers)
        if (isCredentialHeader(name)) value = QString::fromUtf8(kRedacted);
    QUrl url(request.url, QUrl::TolerantMode);
    if (url.isValid() && !url.userInfo().isEmpty()) {
        url.setUserInfo(QStringLiteral("redacted"));
        request.url = url.toString();
    } else if (!url.isValid() && request.url.contains(QLatin1Char('@'))) {
        // Not an address the tester could send to; still keep nothing that may be a password.
        static const QRegularExpression userInfo(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*://)[^/@]*@"));
        request.url.replace(userInfo, QStringLiteral("\\1redacted@"));
    }
    if (request.body) request.body = capped(*request.body);
    return request;
}

HttpTestResult redactedForHistory(HttpTestResult result)
{
    for (auto& [name, value] : result.headers)
        if (isCredentialHeader(name)) value = QString::fromUtf8(kRedacted);
    result.body = capped(result.body);
    return result;
}

} // namespace tavrel::tools
