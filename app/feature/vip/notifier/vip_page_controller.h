#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/widgets/action_gate.h"
#include "app/feature/vip/model/package_models.h"
#include "app/feature/vip/model/payment_models.h"
#include "base/di/container.h"

namespace tavrel::vip {

/// The texts of a purchase that is refused before any request.
inline const QString kInvalidPackageMessage = QStringLiteral("套餐ID无效");
inline const QString kChooseChannelMessage = QStringLiteral("请选择支付方式");
inline const QString kInAppPurchaseMessage = QStringLiteral("桌面端暂不支持应用内购买，请选择其他支付方式");
inline const QString kCreatingOrderMessage = QStringLiteral("正在创建订单...");

/// The purchase bar's label: "¥<price> 立即开通 <tier> <package>", without the price part when
/// the price is empty.
QString purchaseLabel(const PackageGroup& tier, const Package& package);

/// The letter and colour of a channel's type mark; `dark` turns the in-app mark white.
struct ChannelMark {
    QString letter;
    QColor color;
};
ChannelMark channelMark(PaymentType type, bool dark);

/// The benefit comparison's header and cell text colour of a tier: its accent, made readable
/// in a dark theme.
QColor comparisonTextColor(qint64 groupId, bool dark);
/// The fill of the comparison's highlighted (platinum) cells, with its opacity.
QColor comparisonPillFill(qint64 groupId, bool dark);

/// The benefit table's value of row `row` (0 … 6) for a tier; "-" for a tier other than 50,
/// 100 and 200.
QString benefitValue(int row, qint64 groupId);
/// The seven row labels, in order.
const QStringList& benefitRowLabels();

/// The membership page: which tier, package and channel are chosen, what the body and the
/// channel chooser show, and the purchase. The page only lays this out.
class VipPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The route's group argument; -1 when absent. Applied once, on the first load with tiers.
    Q_PROPERTY(int group READ group WRITE setGroup NOTIFY changed)
    /// Which body the page shows.
    Q_PROPERTY(View view READ view NOTIFY changed)
    /// The tiers: groupId, name, style colours and packages (name, badge, priceText,
    /// breakPriceText, desc, avgChip).
    Q_PROPERTY(QVariantList groups READ groups NOTIFY groupsChanged)
    /// The shown tier.
    Q_PROPERTY(int tierIndex READ tierIndex NOTIFY changed)
    /// The shown tier's entry of `groups` (empty when there is none): the tabs, the page with its
    /// cards and the purchase bar all read the one chosen tier.
    Q_PROPERTY(QVariant tier READ tierEntry NOTIFY changed)
    /// True when the tiers are shown as a scrolling row of chips instead of the segmented track.
    Q_PROPERTY(bool tierChips READ tierChips NOTIFY groupsChanged)
    /// The chosen package of the shown tier; may lie beyond its packages (no card chosen).
    Q_PROPERTY(int packageIndex READ packageIndex NOTIFY changed)
    /// The channel chooser shows its spinner (`ChannelsLoading`) or the list (`ChannelList`).
    Q_PROPERTY(ChannelView channelView READ channelView NOTIFY changed)
    /// The channels shown: id, name, letter, markColor.
    Q_PROPERTY(QVariantList channels READ channels NOTIFY changed)
    /// The chosen channel's id; empty when none.
    Q_PROPERTY(QString selectedChannelId READ selectedChannelId NOTIFY changed)
    /// An order is being created: rows and the purchase button take no taps.
    Q_PROPERTY(bool creatingOrder READ creatingOrder NOTIFY changed)
    /// The purchase bar shows (a package of the shown tier is chosen).
    Q_PROPERTY(bool purchaseVisible READ purchaseVisible NOTIFY changed)
    Q_PROPERTY(QString purchaseLabel READ purchaseLabelText NOTIFY changed)
    /// Face B: the channel chooser shows and channels load.
    Q_PROPERTY(bool faceB READ faceB NOTIFY changed)
    /// The benefit comparison over every tier: headers (text, color) and seven rows (label,
    /// striped, cells of text, color, pill).
    Q_PROPERTY(QVariantMap comparison READ comparison NOTIFY groupsChanged)
    /// The theme is dark (readable accents, marks).
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
public:
    /// The page's body: the loading view, the failure view, or the tiers.
    enum class View { Loading, Error, Content };
    Q_ENUM(View)
    /// The channel chooser: its spinner, or the channels.
    enum class ChannelView { ChannelsLoading, ChannelList };
    Q_ENUM(ChannelView)

    explicit VipPageController(QObject* parent = nullptr) : QObject(parent) { }

    int group() const { return m_group.value_or(-1); }
    void setGroup(int group);
    View view() const;
    QVariantList groups() const;
    int tierIndex() const;
    QVariantMap tier() const;
    QVariant tierEntry() const { return tier(); }
    bool tierChips() const;
    int packageIndex() const { return m_packageIndex; }
    ChannelView channelView() const;
    QVariantList channels() const;
    QString selectedChannelId() const { return m_channel ? m_channel->id : QString(); }
    bool creatingOrder() const;
    bool purchaseVisible() const;
    QString purchaseLabelText() const;
    bool faceB() const { return m_faceB; }
    QVariantMap comparison() const;
    bool dark() const { return m_dark; }
    void setDark(bool dark);

    /// A tab tap or a swipe that settled on tier `index`: it is shown, its first package chosen;
    /// the tier already shown keeps the package chosen in it.
    Q_INVOKABLE void selectTier(int index);
    Q_INVOKABLE void selectPackage(int index);
    /// A horizontal drag of the tier page let go after `dx` over a page `width` wide: past a
    /// quarter of the width it settles on the neighbouring tier it was dragged towards.
    Q_INVOKABLE void settleSwipe(qreal dx, qreal width);
    /// Row `index` of the shown channels; nothing while an order is being created.
    Q_INVOKABLE void selectChannel(int index);
    /// The purchase bar's tap: one purchase per click, none while one runs (its order is
    /// created and its payment page opened).
    Q_INVOKABLE void purchase();
    /// The error view's "重新加载": one load per gesture, none while one runs.
    Q_INVOKABLE void retry();
    /// A pull: packages, then (face B) channels; `refreshFinished` when done, at once when a load
    /// runs already.
    Q_INVOKABLE void refresh();
    /// "我的订单".
    Q_INVOKABLE void openOrders();

    /// Uses `container` instead of the QML engine's (tests without a window).
    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;
    /// The purchase as a task, for tests: completes when its toasts are settled.
    QCoro::Task<> purchaseTask();

signals:
    /// The choice, the view, the channels or the purchase bar changed.
    void changed();
    /// The tiers, their packages or their colours changed (a new load, or the theme): the
    /// pager builds its pages anew only then, never for a choice.
    void groupsChanged();
    void refreshFinished();

private:
    void onPackages();
    void onPayment();
    std::vector<PackageGroup> currentGroups() const;
    void loadChannels();
    QCoro::Task<> refreshTask();

    QPointer<di::Container> m_container;
    di::Subscription m_packageSubscription;
    di::Subscription m_paymentSubscription;
    std::optional<int> m_group;
    bool m_groupApplied = false;
    int m_tierIndex = 0;
    /// The chosen tier's group id: a reload that lists the tiers in another order keeps it.
    std::optional<qint64> m_tierGroup;
    int m_packageIndex = 0;
    std::optional<PaymentChannel> m_channel;
    bool m_faceB = true;
    bool m_dark = false;
    bool m_started = false;
    /// The body was last shown as content: a new content view loads the channels again.
    bool m_contentShown = false;
    /// Loads the packages while `ticket` of the load gate is held.
    void loadPackages(widgets::ActionGate::Ticket ticket);

    widgets::ActionGate m_purchaseGate;
    /// "重新加载" and the pull: one load of the packages at a time.
    widgets::ActionGate m_loadGate;
};

} // namespace tavrel::vip
