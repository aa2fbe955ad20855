#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/connectivity/connectivity_plugin.h"
#include "app/core/widgets/action_gate.h"
#include "app/feature/feedback/model/feedback_models.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::feedback {

/// The tiles of the feedback page, in order: Bug, 充值问题, 连接问题, 其他问题.
FeedbackType problemTypeAt(int index);
/// How the device box names a connection: "WiFi", "以太网", "移动网络", "VPN", "蓝牙", "其他网络",
/// "无网络"; "未知" when the plug-in could not tell.
QString connectionLabel(const std::optional<connectivity::ConnectionKinds>& kinds);
/// A device fact as the box shows it: "未知" for an empty one.
QString factOrUnknown(const QString& value);

/// What the feedback page decides: the chosen problem type, the device box's facts, the
/// submission with its toasts, and leaving one second after a success. A page that goes while
/// a submission runs takes its loading toast with it.
class FeedbackPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The selected tile, 0 to 3; "Bug" (0) at first.
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
    /// The tiles: maps of label and icon.
    Q_PROPERTY(QVariantList problemTypes READ problemTypes CONSTANT)
    /// True while a submission is in flight: the button has no action then.
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    /// The device box: maps of label and value, in order.
    Q_PROPERTY(QVariantList deviceFacts READ deviceFacts NOTIFY deviceFactsChanged)
public:
    explicit FeedbackPageController(QObject* parent = nullptr) : QObject(parent) { }
    ~FeedbackPageController() override;

    int selectedIndex() const { return m_selectedIndex; }
    void setSelectedIndex(int index);
    QVariantList problemTypes() const;
    bool submitting() const { return m_submitting; }
    QVariantList deviceFacts() const;

    /// "提交反馈" with the field's text: blank text shows "请输入问题描述" and sends nothing.
    Q_INVOKABLE void submit(const QString& text);

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;

    /// Reads the device facts (started by attaching; a task for tests).
    QCoro::Task<> readDeviceFacts();

signals:
    void selectedIndexChanged();
    void submittingChanged();
    void deviceFactsChanged();
    /// One second after a success: the page leaves.
    void closeRequested();

private:
    void attach();
    void follow(const FeedbackState& state);
    void setSubmitting(bool submitting);

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    int m_selectedIndex = 0;
    bool m_submitting = false;
    QString m_model;
    QString m_osVersion;
    QString m_appVersion;
    QString m_network;
    std::unique_ptr<TimerHandle> m_closeTimer;
    /// "提交反馈" sends one feedback per click; after a success none until the page has left.
    widgets::ActionGate m_submitGate;
    widgets::ActionGate::Ticket m_submitTicket;
};

} // namespace tavrel::feedback
