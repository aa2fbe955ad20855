#pragma once

#include <QDateTime>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/core/widgets/action_gate.h"
#include "app/feature/network_tools/notifier/tool_page_controller.h"
#include "app/feature/network_tools/data/http_test_service.h"

namespace tavrel::tools {

/// `_formatSize`: "1023 B", "1.5 KB", "2.0 MB".
QString formatHttpSize(qint64 n);
/// The result sheet of an exchange: {kind ("failure"|"success"|"other"), title, line (time and
/// `formatHttpSize` of the answer's size, as the history shows it), body (or "(空响应)" with
/// empty true), headers [{name, value}], status (badge text), from ("来自: " and the address of
/// the answer when known), truncated, previewNote (the true size and what is shown of it)}.
QVariantMap httpResultSheet(const HttpTestExchange& exchange);

/// Writes `bytes` to a new file in `folder` named after the time and the content type
/// (http-response-20260101-120000.json), atomically; its path, or why not.
std::expected<QString, QString> saveHttpBody(const QString& folder, const QByteArray& bytes,
                                             const QByteArray& contentType, const QDateTime& now);

/// The HTTP test screen's state and actions (`HttpTestScreen.qml` lays it out).
class HttpTestController : public tavrel::tools::ToolPageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    /// Index into `methods`.
    Q_PROPERTY(int method READ method WRITE setMethod NOTIFY methodChanged)
    /// Whether the body field shows (POST, PUT, PATCH).
    Q_PROPERTY(bool showBody READ showBody NOTIFY methodChanged)
    Q_PROPERTY(QString bodyText READ bodyText WRITE setBodyText NOTIFY bodyTextChanged)
    /// [{name, value}] in the order added.
    Q_PROPERTY(QVariantList headers READ headers NOTIFY headersChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QStringList methods READ methods CONSTANT)
    /// [{name, method, url}] of the quick templates.
    Q_PROPERTY(QVariantList templates READ templates NOTIFY statusChanged)
    /// The result the sheet shows (see httpResultSheet); empty until a result is shown.
    Q_PROPERTY(QVariantMap sheet READ sheet NOTIFY sheetChanged)
    /// The result sheet's tab, lit and shown alike: 0 "Body" (each time a result is shown),
    /// 1 "Headers".
    Q_PROPERTY(int sheetTab READ sheetTab WRITE setSheetTab NOTIFY sheetTabChanged)
    /// The history as it was when its sheet opened: [{method, status, statusTone, url, time, size, hasResult}].
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)
public:
    /// The result sheet's tone: an answer in the 2xx range, no answer at all, or another status.
    enum class ResultKind { ResultSuccess, ResultFailure, ResultOther };
    Q_ENUM(ResultKind)

    explicit HttpTestController(QObject* parent = nullptr);
    ~HttpTestController() override;

    /// Checks the URL ("请输入有效的 URL"), sends, stores, then opens the result sheet.
    Q_INVOKABLE void send();
    Q_INVOKABLE void chooseTemplate(int index);
    /// Adds (or replaces in place) a header; a blank key adds nothing and says so
    /// ("请输入 Header 名称"). True when added: the dialog closes only then.
    Q_INVOKABLE bool addHeader(const QString& key, const QString& value);
    Q_INVOKABLE void removeHeader(const QString& key);
    Q_INVOKABLE void openHistory();
    /// Shows history entry `index`'s stored result in the result sheet (nothing is sent).
    Q_INVOKABLE void showHistoryEntry(int index);
    /// Copies the whole body, also what a preview leaves out ("已复制响应内容"); a result
    /// with no body (a failed request) leaves the clipboard alone ("没有可复制的响应内容").
    Q_INVOKABLE void copyBody();
    /// Saves the whole body as received to the download folder ("已保存到 " and the file's
    /// whole path, which the snack bar shows uncut).
    Q_INVOKABLE void saveBody();
    /// The result sheet closed: the whole body and the shown text are let go.
    Q_INVOKABLE void sheetClosed();
    /// Asks, then clears the history, closes its sheet and tells "历史记录已清空".
    Q_INVOKABLE void clearHistory();

    QString url() const { return m_url; }
    void setUrl(const QString& url);
    int method() const { return m_method; }
    void setMethod(int index);
    bool showBody() const { return httpMethodSendsBody(kHttpMethods[m_method]); }
    QString bodyText() const { return m_body; }
    void setBodyText(const QString& text);
    QVariantList headers() const;
    bool busy() const { return m_sendGate.running(); }
    QStringList methods() const;
    QVariantList templates() const;
    QVariantMap sheet() const { return m_sheet; }
    int sheetTab() const { return m_sheetTab; }
    void setSheetTab(int tab);
    QVariantList history() const { return m_historyView; }

    std::shared_ptr<HttpTestService> service() const { return m_service; }
    /// Whether the whole body of the shown result is still held (only while its sheet is open).
    bool holdsWholeBody() const { return bool(m_whole); }
    /// Where `saveBody` writes; the user's download folder unless a test sets another.
    void setSaveFolder(const QString& folder) { m_saveFolder = folder; }

signals:
    void urlChanged();
    void methodChanged();
    void bodyTextChanged();
    void headersChanged();
    void busyChanged();
    void sheetChanged();
    void sheetTabChanged();
    /// The result sheet should open with `sheet`.
    void resultReady();

private:
    void start() override;
    QCoro::Task<> run(HttpTestRequest request, widgets::ActionGate::Ticket ticket);
    QCoro::Task<> copyWhole(std::shared_ptr<const HttpResponseBody> whole);
    void show(const HttpTestExchange& exchange);

    std::shared_ptr<HttpTestService> m_service;
    QString m_url = QStringLiteral("https://");
    int m_method = 0;
    QString m_body;
    HeaderPairs m_headers;
    /// The send button: one request per click, none while one runs.
    widgets::ActionGate m_sendGate{[this] { emit busyChanged(); }};
    // One file per gesture on 保存全部: the save is over at once, the rest of the gesture is not.
    widgets::ActionGate m_saveGate;
    QVariantMap m_sheet;
    int m_sheetTab = 0;
    /// The shown result's body in full (copy, save); let go when its sheet closes.
    std::shared_ptr<const HttpResponseBody> m_whole;
    QString m_saveFolder;
    std::vector<HttpTestHistory> m_history;
    QVariantList m_historyView;
};

} // namespace tavrel::tools
