#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app/core/widgets/action_gate.h"
#include "app/feature/trial/notifier/trial_notifier.h"
#include "app/core/qml/page_controller.h"
#include "base/di/container.h"

namespace tavrel::trial {

/// The trial page's title and validity line for a state: the service's offer once it is known,
/// no figure before (nothing is promised that the service has not offered).
QString trialOfferTitle(const TrialState& state);
QString trialValidityText(const TrialState& state);
/// "恭喜！" + the granted duration + "VIP会员已到账".
QString trialGrantedToast(int minutes);

/// Why the page takes no claim in `state`; empty when the gift may be claimed (or a claim runs).
QString trialClaimBlock(const TrialState& state);

inline const QString kTrialUnavailableText = QStringLiteral("该账号不可领取此礼包（已领取过或已是会员）");
inline const QString kTrialCheckingText = QStringLiteral("正在查询领取资格...");
inline const QString kTrialClaimingToast = QStringLiteral("正在领取...");
inline const QString kTrialClaimLabel = QStringLiteral("立即领取");
inline const QString kTrialNoClaimLabel = QStringLiteral("不可领取");
inline const QString kTrialOncePerAccountText = QStringLiteral("每个账号仅可领取一次");
inline const QString kTrialFailedToast = QStringLiteral("领取失败，请重试");
/// How long the success toast stands before the success page opens.
inline constexpr Millis kTrialSuccessPushDelay{1000};

/// What the trial page decides: the claim action with its toasts, the success page after a
/// grant, and the back control. It keeps the page's notifier (and so its offer) alive while the
/// page lives; a new page asks the service again.
class TrialPageController : public tavrel::qml::PageController {
    Q_OBJECT
    QML_ELEMENT
    /// True while a claim runs: the button ignores taps and shows the loading indicator.
    Q_PROPERTY(bool claiming READ claiming NOTIFY claimingChanged)
    /// "3天VIP会员体验" for the service's offer of three days; "VIP会员体验" before it is known.
    Q_PROPERTY(QString offerTitle READ offerTitle NOTIFY offerChanged)
    /// "领取后3天内有效" likewise.
    Q_PROPERTY(QString validityText READ validityText NOTIFY offerChanged)
    /// Why no claim can be made now (the gift is not this account's, the check runs or failed);
    /// empty when "立即领取" claims.
    Q_PROPERTY(QString claimBlock READ claimBlock NOTIFY offerChanged)
    /// "立即领取" claims (no `claimBlock`).
    Q_PROPERTY(bool canClaim READ canClaim NOTIFY offerChanged)
    /// The claim button's word: "立即领取" while a claim can be made, else "不可领取".
    Q_PROPERTY(QString claimLabel READ claimLabel NOTIFY offerChanged)
    /// The line under the button: the one-claim rule while the gift can be claimed, else why not.
    Q_PROPERTY(QString claimNote READ claimNote NOTIFY offerChanged)
    /// The button is drawn faded: it takes no claim now.
    Q_PROPERTY(bool claimDimmed READ claimDimmed NOTIFY offerChanged)
public:
    using PageController::PageController;

    bool claiming() const { return m_claimGate.running(); }
    QString offerTitle() const { return m_offerTitle; }
    QString validityText() const { return m_validityText; }
    QString claimBlock() const { return m_claimBlock; }
    bool canClaim() const { return m_claimBlock.isEmpty(); }
    QString claimLabel() const { return canClaim() ? kTrialClaimLabel : kTrialNoClaimLabel; }
    QString claimNote() const { return canClaim() ? kTrialOncePerAccountText : m_claimBlock; }
    bool claimDimmed() const { return !canClaim(); }

    /// "立即领取".
    Q_INVOKABLE void claimTrial();
    /// The back control: pops, or goes to "/" when nothing is below.
    Q_INVOKABLE void back();

signals:
    void claimingChanged();
    void offerChanged();

protected:
    void attach() override;

private:
    void follow(const TrialState& state);
    void finishClaim(bool granted, int minutes);

    std::unique_ptr<TimerHandle> m_push;
    widgets::ActionGate m_claimGate{[this] { emit claimingChanged(); }};
    /// Held while a claim runs.
    widgets::ActionGate::Ticket m_claim;
    QString m_offerTitle;
    QString m_validityText;
    QString m_claimBlock = kTrialCheckingText;
};

/// The success page: shows the grant the service confirmed in this run.
class TrialSuccessPageController : public tavrel::qml::PageController {
    Q_OBJECT
    QML_ELEMENT
    /// False when the page opened without a grant (nothing to celebrate).
    Q_PROPERTY(bool granted READ granted NOTIFY changed)
    /// "恭喜您获得30分钟VIP会员体验特权".
    Q_PROPERTY(QString message READ message NOTIFY changed)
    /// "剩余时长：30分钟".
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
public:
    using PageController::PageController;

    bool granted() const { return m_grant.has_value(); }
    QString message() const;
    QString remainingText() const;

    /// "立即体验": the main route, replacing the stack (the trial pages go with it).
    Q_INVOKABLE void startExperience();
    /// The confetti of `count` pieces for a window `width` wide: maps of color, x, duration and
    /// delay (seconds), drawn at random like the celebration they decorate.
    Q_INVOKABLE QVariantList makeConfetti(double width, int count = 50) const;

signals:
    void changed();

protected:
    void attach() override;

private:
    std::optional<TrialGrant> m_grant;
};

} // namespace tavrel::trial
