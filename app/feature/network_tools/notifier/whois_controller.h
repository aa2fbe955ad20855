#pragma once

#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/feature/network_tools/data/whois_service.h"
#include "app/core/widgets/action_gate.h"
#include "app/feature/network_tools/notifier/tool_page_controller.h"

namespace tavrel::tools {

/// The information rows of a domain result, in order, leaving out absent and empty values:
/// [{label, value}].
QVariantList whoisInfoRows(const WhoisResult& result);
/// The information rows of an IP result: "国家" always (missing parts "-"), "坐标" only with
/// both coordinates (four decimals), the others when present.
QVariantList ipInfoRows(const IpInfo& info);
/// "Beijing · Beijing", the present ones of country and city; empty when neither is.
QString ipHistoryPlace(const IpInfo& info);

/// Why the typed text is not looked up (Chinese, for the notice); none when it is sent: a
/// domain name on tab 0, an IP address on tab 1.
std::optional<QString> whoisInputProblem(const QString& text, int tab);

/// A registration date in the one form the page shows: "2026-08-07" for a date with or
/// without a time of day ("2026-08-07T08:00:00.000", "2026-08-07 04:00:00Z", "2026/8/7",
/// "07-Aug-2026"); any other text as it is.
QString whoisDisplayDate(const QString& text);

/// What a failed lookup's record `error` says, in the page's words: the service's refusal
/// ("HTTP 404: domain not found", "Query failed: private range") as a Chinese sentence with
/// the service's own words after it; a failure already worded for the page as it is.
QString whoisErrorText(const QString& error, bool ipLookup);

/// What a domain answer that holds nothing to show (`{}`) says in place of a result.
inline const QString kWhoisNoDataText = QStringLiteral("没有查到这个域名的注册信息");
/// Why a domain result is not shown as found: its failure in the page's words, or that the
/// answer held no registration data at all; none for a result with something to show.
std::optional<QString> whoisDomainProblem(const WhoisResult& result);

/// The page's title: the hub's card it was opened from, "IP 查询" (tab 1) or "Whois 查询".
QString whoisHeading(int openedTab);

/// The WHOIS screen's state and actions (`WhoisScreen.qml` lays it out): the tab, the input,
/// the last result of each kind, the busy flag and the history sheet's copies.
class WhoisController : public tavrel::tools::ToolPageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    /// The title bar's text (see whoisHeading).
    Q_PROPERTY(QString heading READ heading NOTIFY headingChanged)
    /// 0 the domain tab, 1 the IP tab.
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    /// The result of the current tab as its view shows it (empty map when none): kind
    /// ("domain"/"ip"), ok, title, queryTime ("123ms"), error, rows [{label, value}],
    /// nameServers [text].
    Q_PROPERTY(QVariantMap result READ result NOTIFY resultChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    /// "例如：example.com" or "例如：8.8.8.8".
    Q_PROPERTY(QString hint READ hint NOTIFY tabChanged)
    Q_PROPERTY(QStringList presets READ presets NOTIFY tabChanged)
    /// "域名" or "IP": the empty state's kind.
    Q_PROPERTY(QString kind READ kind NOTIFY tabChanged)
    /// The history sheet's tab, lit and shown alike: 0 the domains, 1 the addresses; each
    /// time the sheet opens, the page's own tab.
    Q_PROPERTY(int historyTab READ historyTab WRITE setHistoryTab NOTIFY historyTabChanged)
    /// The histories as they were when the sheet opened: [{ok, title, line, trailing}].
    Q_PROPERTY(QVariantList domainHistory READ domainHistory NOTIFY historyChanged)
    Q_PROPERTY(QVariantList ipHistory READ ipHistory NOTIFY historyChanged)
public:
    explicit WhoisController(QObject* parent = nullptr);

    /// Trims the input; refuses a blank or malformed one with its reason (the tab's result,
    /// of another input, goes); else looks it up on the tab's service.
    Q_INVOKABLE void query();
    /// The page opens on `tab`, the one its hub card asked for, titled after that card.
    Q_INVOKABLE void openOn(int tab);
    Q_INVOKABLE void usePreset(const QString& text) { setInput(text); }
    /// Takes copies of both histories for the sheet, which opens on the tab the page shows.
    Q_INVOKABLE void openHistory();
    /// An entry's tap: entry `index` of history `tab` (0 domains, 1 addresses) shows again as
    /// that tab's result (nothing is sent), what it looked up in the field, and the sheet closes;
    /// nothing while a lookup runs.
    Q_INVOKABLE void showHistoryEntry(int tab, int index);
    /// Asks, then clears both histories, closes the sheet, tells "历史记录已清空".
    Q_INVOKABLE void clearHistory();
    /// Puts a name server of the domain result on the clipboard ("已复制").
    Q_INVOKABLE void copyText(const QString& text);

    QString input() const { return m_input; }
    QString heading() const { return whoisHeading(m_openedTab); }
    void setInput(const QString& input);
    int tab() const { return m_tab; }
    void setTab(int tab);
    bool busy() const { return m_sendGate.running(); }
    QVariantMap result() const;
    bool hasResult() const { return m_tab == 0 ? m_domain.has_value() : m_ip.has_value(); }
    QString hint() const;
    QStringList presets() const;
    QString kind() const { return m_tab == 0 ? QStringLiteral("域名") : QStringLiteral("IP"); }
    int historyTab() const { return m_historyTab; }
    void setHistoryTab(int tab);
    QVariantList domainHistory() const { return m_domainHistory; }
    QVariantList ipHistory() const { return m_ipHistory; }

    std::shared_ptr<WhoisService> service() const { return m_service; }

signals:
    void inputChanged();
    void headingChanged();
    void tabChanged();
    void busyChanged();
    void resultChanged();
    void historyTabChanged();

private:
    void start() override;
    QCoro::Task<> run(QString text, int tab, widgets::ActionGate::Ticket ticket);

    std::shared_ptr<WhoisService> m_service;
    QString m_input;
    int m_tab = 0;
    int m_openedTab = 0;
    /// The send button: one request per click, none while one runs.
    widgets::ActionGate m_sendGate{[this] { emit busyChanged(); }};
    std::optional<WhoisResult> m_domain;
    std::optional<IpInfo> m_ip;
    QVariantList m_domainHistory;
    QVariantList m_ipHistory;
    /// The records the sheet lists, in its order.
    std::vector<WhoisResult> m_domainRecords;
    std::vector<IpInfo> m_ipRecords;
    int m_historyTab = 0;
};

} // namespace tavrel::tools
