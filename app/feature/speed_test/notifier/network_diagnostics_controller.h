#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

#include "app/core/widgets/action_gate.h"
#include "app/feature/speed_test/model/network_diagnostics.h"
#include "base/di/container.h"

namespace tavrel::speed_test {

/// The three metric cards of a result: {title, icon, value, word, color, explanation}. With
/// every probe failed, latency and jitter were not measured: "-", no word.
QVariantList diagnosticsCards(const NetworkDiagnostics& d);
/// The details box: {label, value}.
QVariantList diagnosticsDetails(const NetworkDiagnostics& d);

/// What the diagnostics page decides: the server field, the busy flag and the result.
class NetworkDiagnosticsController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The server field's text.
    Q_PROPERTY(QString server READ server WRITE setServer NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QVariantList details READ details NOTIFY changed)
    /// Why the last run gave no result ("诊断失败: " and the reason); empty otherwise.
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
public:
    explicit NetworkDiagnosticsController(QObject* parent = nullptr) : QObject(parent) { }

    QString server() const { return m_server; }
    void setServer(const QString& text);
    bool busy() const { return m_runGate.running(); }
    bool hasResult() const { return m_result.has_value(); }
    QString failure() const { return m_failure; }
    QVariantList cards() const { return m_result ? diagnosticsCards(*m_result) : QVariantList{}; }
    QVariantList details() const { return m_result ? diagnosticsDetails(*m_result) : QVariantList{}; }
    const std::optional<NetworkDiagnostics>& result() const { return m_result; }

    /// "开始诊断": the last run's result and failure go as the new run starts.
    Q_INVOKABLE void start();

    void setContainer(di::Container* container) { m_container = container; }
    void classBegin() override { }
    void componentComplete() override;

    /// A well-known public resolver the field starts with.
    static constexpr auto kInitialServer = "8.8.8.8";

signals:
    void changed();

private:
    friend class DiagnosticsRunAccess;
    QPointer<di::Container> m_container;
    QString m_server = QString::fromUtf8(kInitialServer);
    widgets::ActionGate m_runGate{[this] { emit changed(); }};
    std::optional<NetworkDiagnostics> m_result;
    QString m_failure;
};

} // namespace tavrel::speed_test
