#include "http_test_controller.h"

#include "base/time/container_clock.h"

#include "app/core/settings/build_settings.h"
#include "app/core/share/share_service.h"
#include "app/feature/network_tools/data/tool_endpoints.h"
#include "app/feature/network_tools/data/tool_text.h"
#include "engine/bindings/worker_pool.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

namespace tavrel::tools {

namespace {

/// What copying a result without a body says (the clipboard is left as it was).
const QString kNothingToCopy = QStringLiteral("没有可复制的响应内容");

struct QuickTemplate {
    const char* name;
    HttpMethod method;
    const char* endpoint;
    const char* path;
};

constexpr QuickTemplate kTemplates[] = {
    {"JSON Placeholder", HttpMethod::get, kJsonPlaceholderEndpoint, "/posts/1"},
    {"HTTPBin GET", HttpMethod::get, kHttpEchoEndpoint, "/get"},
    {"HTTPBin POST", HttpMethod::post, kHttpEchoEndpoint, "/post"},
    {"HTTPBin Headers", HttpMethod::get, kHttpEchoEndpoint, "/headers"},
    {"GitHub API", HttpMethod::get, kGithubApiEndpoint, ""},
};

/// The palette role an answer's status is drawn in: the page's own success, warning and danger
/// colours, which read on its surfaces in either mode.
QString statusTone(const HttpTestResult& r)
{
    if (r.error) return QStringLiteral("danger");
    if (r.statusCode >= 200 && r.statusCode < 300) return QStringLiteral("success");
    if (r.statusCode >= 300 && r.statusCode < 400) return QStringLiteral("warning");
    return QStringLiteral("danger");
}

} // namespace

QString formatHttpSize(qint64 n)
{
    if (n < 1024) return QStringLiteral("%1 B").arg(n);
    if (n < 1048576) return QStringLiteral("%1 KB").arg(double(n) / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(double(n) / 1048576.0, 0, 'f', 1);
}

QVariantMap httpResultSheet(const HttpTestExchange& exchange)
{
    const HttpTestResult& r = exchange.result;
    const bool failed = r.error.has_value();
    const bool success = !failed && r.statusCode >= 200 && r.statusCode <= 299;
    QVariantList headers;
    for (const auto& [name, value] : r.headers)
        headers.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
    const QString line = failed
        ? *r.error
        : QStringLiteral("响应时间: %1ms · 大小: %2").arg(r.responseTime).arg(formatHttpSize(r.contentLength));
    const bool truncated = exchange.wholeBody != nullptr;
    const QString note = truncated ? QStringLiteral("正文共 %1（%2 字节），这里只显示前 %3。复制或保存可取得全部内容。")
                                         .arg(formatHttpSize(exchange.bodyBytes))
                                         .arg(exchange.bodyBytes)
                                         .arg(formatHttpSize(kHttpPreviewBytes))
                                   : QString();
    const QString from = exchange.finalUrl.isEmpty()
        ? QString()
        : QStringLiteral("来自: ") + exchange.finalUrl.toDisplayString(QUrl::RemoveUserInfo);
    return QVariantMap{
        {QStringLiteral("kind"),
         int(failed        ? HttpTestController::ResultKind::ResultFailure
                 : success ? HttpTestController::ResultKind::ResultSuccess
                           : HttpTestController::ResultKind::ResultOther)},
        {QStringLiteral("title"), failed ? QStringLiteral("ERROR") : QStringLiteral("HTTP %1").arg(r.statusCode)},
        {QStringLiteral("line"), line},
        {QStringLiteral("empty"), r.body.isEmpty()},
        {QStringLiteral("body"), r.body.isEmpty() ? QStringLiteral("(空响应)") : r.body},
        {QStringLiteral("rawBody"), r.body},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("status"), failed ? QStringLiteral("ERR") : QString::number(r.statusCode)},
        {QStringLiteral("from"), from},
        {QStringLiteral("truncated"), truncated},
        {QStringLiteral("previewNote"), note}};
}

HttpTestController::HttpTestController(QObject* parent) : ToolPageController(parent)
{ }

HttpTestController::~HttpTestController()
{
    // The page is gone: an exchange it started ends now instead of running on unseen.
    if (busy() && m_service) m_service->cancel();
}

void HttpTestController::start()
{
    loadService(httpTestServiceProvider, m_service);
}

void HttpTestController::setUrl(const QString& url)
{
    if (url == m_url) return;
    m_url = url;
    emit urlChanged();
}

void HttpTestController::setMethod(int index)
{
    if (index < 0 || index >= int(std::size(kHttpMethods)) || index == m_method) return;
    m_method = index;
    emit methodChanged();
}

void HttpTestController::setBodyText(const QString& text)
{
    if (text == m_body) return;
    m_body = text;
    emit bodyTextChanged();
}

QVariantList HttpTestController::headers() const
{
    QVariantList out;
    for (const auto& [name, value] : m_headers)
        out.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("value"), value}});
    return out;
}

QStringList HttpTestController::methods() const
{
    QStringList out;
    for (const HttpMethod m : kHttpMethods) out << httpMethodName(m);
    return out;
}

QVariantList HttpTestController::templates() const
{
    const BuildSettings settings = container() ? container()->read(buildSettingsProvider) : BuildSettings::defaults();
    QVariantList out;
    for (const QuickTemplate& t : kTemplates)
        out.append(QVariantMap{
            {QStringLiteral("name"), QString::fromUtf8(t.name)},
            {QStringLiteral("method"), httpMethodName(t.method)},
            {QStringLiteral("url"), toolEndpointUrl(settings, t.endpoint).toString() + QLatin1String(t.path)}});
    return out;
}

void HttpTestController::chooseTemplate(int index)
{
    const QVariantList list = templates();
    if (index < 0 || index >= list.size()) return;
    const QVariantMap t = list[index].toMap();
    setUrl(t.value(QStringLiteral("url")).toString());
    const auto m = httpMethodFromName(t.value(QStringLiteral("method")).toString());
    setMethod(int(m.value_or(HttpMethod::get)));
}

bool HttpTestController::addHeader(const QString& key, const QString& value)
{
    if (key.trimmed().isEmpty()) {
        emit message(QStringLiteral("请输入 Header 名称"));
        return false;
    }
    auto same = std::find_if(m_headers.begin(), m_headers.end(), [&](const auto& h) { return h.first == key; });
    if (same != m_headers.end()) same->second = value;
    else m_headers.emplace_back(key, value);
    emit headersChanged();
    return true;
}

void HttpTestController::removeHeader(const QString& key)
{
    const auto before = m_headers.size();
    std::erase_if(m_headers, [&](const auto& h) { return h.first == key; });
    if (m_headers.size() != before) emit headersChanged();
}

void HttpTestController::send()
{
    const QString trimmed = m_url.trimmed();
    if (trimmed.isEmpty() || trimmed == u"https://") {
        emit message(QStringLiteral("请输入有效的 URL"));
        return;
    }
    // Checked before anything is sent: the reason in the client's own words.
    if (const auto url = testUrlOf(trimmed); !url) {
        emit message(url.error());
        return;
    }
    if (!m_service) return;
    auto ticket = m_sendGate.enter(clockOf(container()));
    if (!ticket) return;
    HttpTestRequest request;
    request.url = trimmed;
    request.method = kHttpMethods[m_method];
    request.headers = m_headers;
    if (!m_body.trimmed().isEmpty()) request.body = m_body;
    request.timeout = 30;
    run(std::move(request), std::move(ticket));
}

QCoro::Task<> HttpTestController::run(HttpTestRequest request, widgets::ActionGate::Ticket ticket)
{
    QPointer<HttpTestController> self(this);
    auto service = m_service;
    const HttpTestExchange done = co_await service->exchange(request);
    // A request the user left (the page closed under it) has no outcome to keep: stored, it
    // would read as a failure ("ERROR 已取消") it never was.
    if (!done.cancelled) service->addToHistory(request, done.result);
    if (!self) co_return;
    // The answer of a page the user has left is kept in the history only.
    if (pageShown() && !done.cancelled) show(done);
    ticket.release();
}

void HttpTestController::show(const HttpTestExchange& exchange)
{
    m_whole = exchange.wholeBody;
    m_sheet = httpResultSheet(exchange);
    emit sheetChanged();
    // Every result opens on its body, whichever tab the last one was left on.
    setSheetTab(0);
    emit resultReady();
}

void HttpTestController::setSheetTab(int tab)
{
    if (tab < 0 || tab > 1 || tab == m_sheetTab) return;
    m_sheetTab = tab;
    emit sheetTabChanged();
}

void HttpTestController::sheetClosed()
{
    m_whole.reset();
    if (m_sheet.isEmpty()) return;
    m_sheet.clear();
    emit sheetChanged();
}

void HttpTestController::openHistory()
{
    m_history = m_service ? m_service->getHistory() : std::vector<HttpTestHistory>{};
    m_historyView.clear();
    for (const HttpTestHistory& h : m_history) {
        QVariantMap row{{QStringLiteral("method"), httpMethodName(h.request.method)},
                        {QStringLiteral("url"), h.request.url},
                        {QStringLiteral("hasResult"), h.result.has_value()}};
        if (h.result) {
            row[QStringLiteral("status")] =
                h.result->error ? QStringLiteral("ERR") : QString::number(h.result->statusCode);
            row[QStringLiteral("statusTone")] = statusTone(*h.result);
            row[QStringLiteral("time")] = QStringLiteral("%1ms").arg(h.result->responseTime);
            // The answer's size, as its result sheet says it (not the stored text's length).
            row[QStringLiteral("size")] = formatHttpSize(h.result->contentLength);
        }
        m_historyView.append(row);
    }
    emit historyChanged();
}

void HttpTestController::showHistoryEntry(int index)
{
    if (index < 0 || index >= int(m_history.size()) || !m_history[std::size_t(index)].result) return;
    HttpTestExchange stored;
    stored.result = *m_history[std::size_t(index)].result;
    show(stored);
}

void HttpTestController::clearHistory()
{
    askClearHistory([this] {
        if (!m_service) return false;
        m_service->clearHistory();
        m_history.clear();
        m_historyView.clear();
        return true;
    });
}

void HttpTestController::copyBody()
{
    if (m_whole && !m_whole->bytes.isEmpty()) {
        copyWhole(m_whole);
        return;
    }
    // A failed request (or an empty answer) has no body: what the user had on the clipboard
    // stays there, and the page says why nothing was copied.
    const QString body = m_sheet.value(QStringLiteral("rawBody")).toString();
    if (body.isEmpty()) {
        emit message(kNothingToCopy);
        return;
    }
    copyAndTell(body, QStringLiteral("已复制响应内容"), [this](const QString& m) { emit message(m); });
}

QCoro::Task<> HttpTestController::copyWhole(std::shared_ptr<const HttpResponseBody> whole)
{
    QPointer<HttpTestController> self(this);
    // The whole text of a long answer is made on a worker thread, then handed to the clipboard.
    const std::function<QString()> decode = [whole] {
        return decodeByContentType(whole->bytes, whole->contentType).value_or(QString::fromLatin1(whole->bytes));
    };
    const QString text = co_await engine::runOnWorkerPool(decode);
    if (!self) co_return;
    self->copyAndTell(text, QStringLiteral("已复制响应内容"), [self](const QString& m) {
        if (self) emit self->message(m);
    });
}

void HttpTestController::saveBody()
{
    if (!m_saveGate.enter(clockOf(container()))) return;
    QString folder = m_saveFolder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    const QByteArray bytes = m_whole ? m_whole->bytes : m_sheet.value(QStringLiteral("rawBody")).toString().toUtf8();
    const QByteArray type = m_whole ? m_whole->contentType : QByteArray();
    const auto saved = saveHttpBody(folder, bytes, type, QDateTime::currentDateTime());
    // The whole path, as the system writes it: the user finds the file by it.
    emit message(saved ? QStringLiteral("已保存到 ") + QDir::toNativeSeparators(*saved)
                       : QStringLiteral("保存失败: ") + saved.error());
}

std::expected<QString, QString> saveHttpBody(const QString& folder, const QByteArray& bytes,
                                             const QByteArray& contentType, const QDateTime& now)
{
    if (!QDir().mkpath(folder)) return std::unexpected(QStringLiteral("无法创建文件夹 ") + folder);
    const auto media = parseMediaType(contentType);
    const QString type = media ? media->type : QString();
    const QString extension = isJsonMediaType(type)   ? QStringLiteral("json")
        : type == u"text/html"                        ? QStringLiteral("html")
        : type.startsWith(u"text/") || type.isEmpty() ? QStringLiteral("txt")
        : type.endsWith(u"xml")                       ? QStringLiteral("xml")
                                                      : QStringLiteral("bin");
    const QString stem = QStringLiteral("http-response-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(folder).filePath(stem + QLatin1Char('.') + extension);
    for (int n = 2; QFile::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2.%3").arg(stem).arg(n).arg(extension));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return std::unexpected(file.errorString().isEmpty() ? QStringLiteral("无法写入 ") + path : file.errorString());
    return path;
}

} // namespace tavrel::tools
