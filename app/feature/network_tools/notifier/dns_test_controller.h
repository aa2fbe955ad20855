#pragma once

#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/core/widgets/action_gate.h"
#include "app/feature/network_tools/notifier/tool_page_controller.h"
#include "app/feature/network_tools/data/dns_test_service.h"

namespace tavrel::tools {

/// Why a typed name is not queried (Chinese, for the snack bar); none when it is sent. PTR also
/// takes an IP address (its reverse-lookup name is asked).
std::optional<QString> dnsInputProblem(const QString& domain, DnsRecordType type);

/// The DNS test screen's state and actions (`DnsTestScreen.qml` lays it out): the tool frame
/// (waiting, failed, ready), the domain, the record type, the current result, the busy flag
/// and the history sheet's copy.
class DnsTestController : public tavrel::tools::ToolPageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString domain READ domain WRITE setDomain NOTIFY domainChanged)
    /// Index into `typeLabels` of the selected record type.
    Q_PROPERTY(int selectedType READ selectedType WRITE setSelectedType NOTIFY selectedTypeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    /// The current result as the result view shows it (empty map when there is none): domain,
    /// ok, queryType, dnsServer, responseTime, count, error, empty, records [{type, ttl, name, value, priority}].
    Q_PROPERTY(QVariantMap result READ result NOTIFY resultChanged)
    /// Whether a result is shown (else the empty state).
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    /// "A", "AAAA", ...: the chips.
    Q_PROPERTY(QStringList typeLabels READ typeLabels CONSTANT)
    Q_PROPERTY(QStringList presetDomains READ presetDomains CONSTANT)
    /// The history as it was when the sheet opened: [{type, ok, domain, responseTime, count}].
    Q_PROPERTY(QVariantList history READ history NOTIFY historyChanged)
public:
    explicit DnsTestController(QObject* parent = nullptr);

    /// Trims the domain; refuses a blank or malformed one with its reason (the result shown,
    /// of another name, goes); else queries.
    Q_INVOKABLE void query();
    /// Takes a copy of the history for the sheet.
    Q_INVOKABLE void openHistory();
    /// Asks, then clears the history, closes its sheet and tells "历史记录已清空".
    Q_INVOKABLE void clearHistory();
    /// Shows history entry `index` (of the copy the sheet shows) as the current result, its
    /// domain and record type chosen, and closes the sheet; nothing is sent.
    Q_INVOKABLE void showHistoryEntry(int index);
    /// Puts the value of record `index` of the current result on the clipboard ("已复制").
    Q_INVOKABLE void copyRecord(int index);
    Q_INVOKABLE void usePreset(const QString& domain) { setDomain(domain); }

    QString domain() const { return m_domain; }
    void setDomain(const QString& domain);
    int selectedType() const { return m_type; }
    void setSelectedType(int index);
    bool busy() const { return m_sendGate.running(); }
    QVariantMap result() const;
    bool hasResult() const { return m_result.has_value(); }
    QStringList typeLabels() const;
    QStringList presetDomains() const;
    QVariantList history() const { return m_history; }

    /// For tests: the service once ready.
    std::shared_ptr<DnsTestService> service() const { return m_service; }
    const std::optional<DnsQueryResult>& currentResult() const { return m_result; }

signals:
    void domainChanged();
    void selectedTypeChanged();
    void busyChanged();
    void resultChanged();

private:
    void start() override;
    QCoro::Task<> run(QString domain, DnsRecordType type, widgets::ActionGate::Ticket ticket);

    std::shared_ptr<DnsTestService> m_service;
    QString m_domain;
    int m_type = 0;
    /// The send button: one request per click, none while one runs.
    widgets::ActionGate m_sendGate{[this] { emit busyChanged(); }};
    std::optional<DnsQueryResult> m_result;
    QVariantList m_history;
    std::vector<DnsQueryResult> m_historyRecords; ///< what the open sheet lists
};

} // namespace tavrel::tools
