#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "app/core/widgets/action_gate.h"
#include "base/di/container.h"

namespace tavrel::free_member {

/// The card's value line: the minutes (0 when not positive) and " 分钟体验会员".
QString freeMemberValueText(int minutes);
/// The success toast for the minutes the dialog was opened with, printed unchanged.
QString freeMemberClaimedToast(int minutes);

/// What the free-membership claim dialog decides: whether a claim is under way, the value line,
/// claiming and dismissing through the notifier. It keeps the notifier alive while it lives.
class FreeMemberClaimController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The minutes offered, as the dialog was opened with.
    Q_PROPERTY(int minutes READ minutes WRITE setMinutes NOTIFY minutesChanged)
    /// The card's value line for `minutes`.
    Q_PROPERTY(QString valueText READ valueText NOTIFY minutesChanged)
    /// True while a claim of this dialog runs or the notifier's state is claiming: buttons are
    /// inert then.
    Q_PROPERTY(bool claiming READ claiming NOTIFY claimingChanged)
public:
    explicit FreeMemberClaimController(QObject* parent = nullptr) : QObject(parent) { }

    int minutes() const { return m_minutes; }
    void setMinutes(int minutes);
    QString valueText() const { return freeMemberValueText(m_minutes); }
    bool claiming() const { return m_claiming || m_claimGate.running(); }

    /// Claims, once per gesture; on a confirmed claim emits `claimSucceeded` (the dialog closes) and then shows the toast.
    Q_INVOKABLE void claim();
    /// The close button: the offer is turned down for this home page. Nothing while claiming.
    /// True when the dialog should close.
    Q_INVOKABLE bool dismiss();

    void classBegin() override { }
    void componentComplete() override;

signals:
    void minutesChanged();
    void claimingChanged();
    /// The claim was confirmed: the dialog closes before the toast shows.
    void claimSucceeded();

private:
    void follow();

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    int m_minutes = 0;
    /// The notifier's state is claiming (a claim of another dialog counts too).
    bool m_claiming = false;
    /// Holds a claim from the click to its answer, and the rest of the click's gesture after a
    /// quick failure (the state is eligible again by then, so it alone would let a second through).
    widgets::ActionGate m_claimGate{[this] { emit claimingChanged(); }};
};

} // namespace tavrel::free_member
