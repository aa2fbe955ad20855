#include "vip_page_controller.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "base/async/async_value.h"

#include "app/core/bootstrap/ab_switch.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_theme.h"
#include "app/core/toast/toast.h"
#include "app/feature/vip/model/vip_tier_style.h"
#include "app/feature/vip/notifier/desktop_payment_resume_listener.h"
#include "app/feature/vip/notifier/membership_notifiers.h"
#include "base/logging/logger.h"
#include "base/time/container_clock.h"
#include "base/async/latch.h"

namespace tavrel::vip {

QString purchaseLabel(const PackageGroup& tier, const Package& package)
{
    const QString price = formatPrice(package.price);
    const QString rest = QStringLiteral("立即开通 ") + tier.name + QStringLiteral(" ") + package.name;
    return price.isEmpty() ? rest : QStringLiteral("¥") + price + QStringLiteral(" ") + rest;
}

ChannelMark channelMark(PaymentType type, bool dark)
{
    // The letter is drawn in the brand's colour on a wash of it: a deeper shade on light cards
    // and a lighter one on dark, so the letter reads at 4.5:1 either way.
    const QColor neutral(dark ? "#A0A8B8" : "#4B5565");
    switch (type) {
    case PaymentType::unknown: return {QStringLiteral("付"), neutral};
    case PaymentType::alipay: return {QStringLiteral("支"), QColor(dark ? "#7AB0FF" : "#0A52BF")};
    case PaymentType::wechat: return {QStringLiteral("微"), QColor(dark ? "#07C160" : "#05703A")};
    case PaymentType::iap: return {QStringLiteral("苹"), dark ? QColor(Qt::white) : QColor(Qt::black)};
    }
    return {QStringLiteral("付"), neutral};
}

const QStringList& benefitRowLabels()
{
    static const QStringList labels{QStringLiteral("专属节点"),   QStringLiteral("节点范围"),
                                    QStringLiteral("线路优先级"), QStringLiteral("高峰保障"),
                                    QStringLiteral("设备数量"),   QStringLiteral("客服支持"),
                                    QStringLiteral("测速频次")};
    return labels;
}

QString benefitValue(int row, qint64 groupId)
{
    static const QStringList bronze{"青铜节点", "基础节点", "普通", "基础", "1台", "标准", "有限"};
    static const QStringList gold{"黄金节点", "高级节点", "优先", "增强", "2台", "优先响应", "不限"};
    static const QStringList platinum{"铂金节点", "全量节点", "最高", "优先保障", "3台", "专属客服", "不限"};
    if (row < 0 || row >= int(bronze.size())) return QStringLiteral("-");
    if (groupId == 50) return bronze[row];
    if (groupId == 100) return gold[row];
    if (groupId == 200) return platinum[row];
    return QStringLiteral("-");
}

QColor comparisonTextColor(qint64 groupId, bool dark)
{
    const auto style = VipTierStyle::forGroup(groupId);
    // The bronze and platinum accents are too dark to read on a dark card, and gold too light on
    // a light one: the words take the tier's hue in a shade that reads on the card, its stripes
    // and its pills.
    return dark ? style.readableAccent(true) : readableShade(style.accent, QColor(0xFFF0F0F0), 5.0);
}

QColor comparisonPillFill(qint64 groupId, bool dark)
{
    const auto style = VipTierStyle::forGroup(groupId);
    // The soft fill is a pale tint: on a dark card it would lie light under light text.
    QColor fill = dark ? style.accent : style.softFill;
    fill.setAlphaF(dark ? 0.22 : 0.58);
    return fill;
}

QVariantMap VipPageController::comparison() const
{
    const auto groups = currentGroups();
    QVariantList headers, rows;
    for (const auto& g : groups)
        headers << QVariantMap{{QStringLiteral("text"), tierShortName(g.groupId)},
                               {QStringLiteral("color"), comparisonTextColor(g.groupId, m_dark)}};
    const auto& labels = benefitRowLabels();
    for (int row = 0; row < labels.size(); ++row) {
        QVariantList cells;
        for (const auto& g : groups) {
            const auto style = VipTierStyle::forGroup(g.groupId);
            // The platinum tier's range, priority and peak cells stand out as pills.
            const bool pill = g.groupId == 200 && row >= 1 && row <= 3;
            cells << QVariantMap{{QStringLiteral("text"), benefitValue(row, g.groupId)},
                                 {QStringLiteral("color"), comparisonTextColor(g.groupId, m_dark)},
                                 {QStringLiteral("pill"), pill},
                                 {QStringLiteral("pillFill"), comparisonPillFill(g.groupId, m_dark)},
                                 {QStringLiteral("pillBorder"), style.pillBorder}};
        }
        rows << QVariantMap{{QStringLiteral("label"), labels[row]},
                            {QStringLiteral("striped"), row % 2 == 0},
                            {QStringLiteral("cells"), cells}};
    }
    return {{QStringLiteral("headers"), headers}, {QStringLiteral("rows"), rows}};
}

void VipPageController::setContainer(di::Container* container)
{
    m_container = container;
    componentComplete();
}

void VipPageController::componentComplete()
{
    if (m_started) return;
    if (!m_container) m_container = qml::containerOf(this);
    if (!m_container) return;
    m_started = true;
    try {
        m_faceB = m_container->read(isShowingFaceBProvider);
    } catch (...) {
        rethrowIfAbandoned();
        // No readable face switch: face B, the face that starts when the switch says nothing.
        m_faceB = true;
    }
    m_packageSubscription = m_container->listen(packageNotifierProvider, [this](const auto&) { onPackages(); });
    m_paymentSubscription =
        m_container->listen(thirdPartyPaymentNotifierProvider, [this](const auto&) { onPayment(); });
    onPackages();
    onPayment();
    // The first load runs once the page stands, never while it is being built; it is no click,
    // so it leaves the gesture of the first "重新加载" alone.
    QTimer::singleShot(0, this, [this] {
        if (m_container) loadPackages(m_loadGate.hold());
    });
}

void VipPageController::setGroup(int group)
{
    const std::optional<int> next = group < 0 ? std::nullopt : std::optional(group);
    if (next == m_group) return;
    m_group = next;
    onPackages();
}

void VipPageController::setDark(bool dark)
{
    if (m_dark == dark) return;
    m_dark = dark;
    emit groupsChanged();
    emit changed();
}

std::vector<PackageGroup> VipPageController::currentGroups() const
{
    if (!m_container) return {};
    const auto& state = m_container->read(packageNotifierProvider);
    if (const auto* s = std::get_if<PackageSuccess>(&state)) return s->packageData.packageGroups();
    return {};
}

void VipPageController::onPackages()
{
    if (!m_container) return;
    const auto& state = m_container->read(packageNotifierProvider);
    const bool success = std::holds_alternative<PackageSuccess>(state);
    const auto groups = currentGroups();
    if (success && m_tierGroup) {
        // The chosen tier stays chosen by its id through a reload, wherever the list puts it.
        const auto same = std::find_if(groups.begin(), groups.end(),
                                       [&](const PackageGroup& g) { return g.groupId == *m_tierGroup; });
        if (same != groups.end()) m_tierIndex = int(same - groups.begin());
    }
    if (success && m_tierIndex >= int(groups.size())) m_tierIndex = 0;
    // The route's tier is chosen once, by the first load that has tiers.
    if (success && !m_groupApplied && m_group && !groups.empty()) {
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (groups[i].groupId != *m_group) continue;
            m_tierIndex = int(i);
            m_packageIndex = 0;
            break;
        }
        m_groupApplied = true;
    }
    if (success && !groups.empty()) m_tierGroup = groups[std::size_t(m_tierIndex)].groupId;
    if (success && !m_contentShown) {
        // The body is shown anew: on face B the channels load again. The user's channel stays
        // chosen if the new list still offers it (a pull keeps the choice, as it keeps the
        // package); the load decides.
        m_contentShown = true;
        if (m_faceB) QTimer::singleShot(0, this, [this] { loadChannels(); });
    } else if (!success) {
        m_contentShown = false;
    }
    emit groupsChanged();
    emit changed();
}

void VipPageController::loadChannels()
{
    if (!m_container) return;
    m_container->notifier(thirdPartyPaymentNotifierProvider)->loadPaymentChannels();
}

void VipPageController::onPayment()
{
    if (!m_container) return;
    const auto& state = m_container->read(thirdPartyPaymentNotifierProvider);
    const auto* loaded = std::get_if<PaymentChannelsLoaded>(&state);
    if (loaded && !loaded->channels.empty() && m_contentShown) {
        // The chosen channel as the new list has it; the first one when none is chosen or the
        // chosen one is no longer offered.
        const auto same = std::find_if(loaded->channels.begin(), loaded->channels.end(),
                                       [&](const PaymentChannel& c) { return m_channel && c.id == m_channel->id; });
        m_channel = same != loaded->channels.end() ? *same : loaded->channels.front();
    }
    emit changed();
}

VipPageController::View VipPageController::view() const
{
    if (!m_container) return View::Loading;
    return std::visit(overloaded{
                          [](const PackageInitial&) { return View::Loading; },
                          [](const PackageLoading&) { return View::Loading; },
                          [](const PackageSuccess&) { return View::Content; },
                          [](const PackageError&) { return View::Error; },
                      },
                      m_container->read(packageNotifierProvider));
}

int VipPageController::tierIndex() const
{
    const int count = int(currentGroups().size());
    return count == 0 ? 0 : std::clamp(m_tierIndex, 0, count - 1);
}

QVariantMap VipPageController::tier() const
{
    const auto all = groups();
    return all.isEmpty() ? QVariantMap() : all[tierIndex()].toMap();
}

bool VipPageController::tierChips() const
{
    return tierTabsScroll(currentGroups().size());
}

QVariantList VipPageController::groups() const
{
    QVariantList out;
    for (const auto& g : currentGroups()) {
        QVariantList packages;
        for (const auto& p : g.packages) {
            const QString price = formatPrice(p.price);
            const QString breakPrice = formatPrice(p.breakPrice);
            packages << QVariantMap{
                {QStringLiteral("name"), p.name},
                {QStringLiteral("badge"), p.badgeText.trimmed()},
                {QStringLiteral("priceText"), price.isEmpty() ? QStringLiteral("¥--") : QStringLiteral("¥") + price},
                {QStringLiteral("breakPriceText"), breakPrice.isEmpty() ? QString() : QStringLiteral("¥") + breakPrice},
                {QStringLiteral("desc"), p.desc},
                {QStringLiteral("avgChip"),
                 p.avgPrice.trimmed().isEmpty() ? QString()
                                                : QStringLiteral("约 ¥") + p.avgPrice + QStringLiteral("/天")},
            };
        }
        out << QVariantMap{{QStringLiteral("groupId"), g.groupId},
                           {QStringLiteral("name"), g.name},
                           {QStringLiteral("shortName"), tierShortName(g.groupId)},
                           {QStringLiteral("style"), VipTierStyle::forGroup(g.groupId).toVariantMap(m_dark)},
                           {QStringLiteral("packages"), packages}};
    }
    return out;
}

namespace {
/// The channels the chooser lists in `state`; none while they load.
std::optional<std::vector<PaymentChannel>> shownChannels(const ThirdPartyPaymentState& state,
                                                         const ThirdPartyPaymentNotifier& notifier)
{
    using List = std::optional<std::vector<PaymentChannel>>;
    return std::visit(overloaded{
                          [](const PaymentInitial&) -> List { return std::nullopt; },
                          [](const PaymentLoadingChannels&) -> List { return std::nullopt; },
                          [](const PaymentChannelsLoaded& s) -> List { return s.channels; },
                          [&](const PaymentCreatingOrder&) -> List { return notifier.channels(); },
                          [&](const PaymentOrderCreated&) -> List { return notifier.channels(); },
                          [&](const PaymentFailed&) -> List { return notifier.channels(); },
                      },
                      state);
}
} // namespace

VipPageController::ChannelView VipPageController::channelView() const
{
    if (!m_container) return ChannelView::ChannelsLoading;
    const auto notifier = m_container->notifier(thirdPartyPaymentNotifierProvider);
    return shownChannels(notifier->state(), *notifier) ? ChannelView::ChannelList : ChannelView::ChannelsLoading;
}

QVariantList VipPageController::channels() const
{
    QVariantList out;
    if (!m_container) return out;
    const auto notifier = m_container->notifier(thirdPartyPaymentNotifierProvider);
    for (const auto& c : shownChannels(notifier->state(), *notifier).value_or(std::vector<PaymentChannel>{})) {
        const ChannelMark mark = channelMark(c.type, m_dark);
        out << QVariantMap{{QStringLiteral("id"), c.id},
                           {QStringLiteral("name"), c.name},
                           {QStringLiteral("letter"), mark.letter},
                           {QStringLiteral("markColor"), mark.color}};
    }
    return out;
}

bool VipPageController::creatingOrder() const
{
    return m_container && m_container->notifier(thirdPartyPaymentNotifierProvider)->isCreatingOrder();
}

bool VipPageController::purchaseVisible() const
{
    const auto groups = currentGroups();
    const int tier = tierIndex();
    return !groups.empty() && m_packageIndex >= 0 && m_packageIndex < int(groups[std::size_t(tier)].packages.size());
}

QString VipPageController::purchaseLabelText() const
{
    if (!purchaseVisible()) return {};
    const auto groups = currentGroups();
    const auto& tier = groups[std::size_t(tierIndex())];
    return purchaseLabel(tier, tier.packages[std::size_t(m_packageIndex)]);
}

void VipPageController::selectTier(int index)
{
    if (index < 0 || index >= int(currentGroups().size())) return;
    // The lit tab again changes nothing: the package chosen in it stays.
    if (index == tierIndex()) return;
    m_tierIndex = index;
    m_tierGroup = currentGroups()[std::size_t(index)].groupId;
    m_packageIndex = 0;
    emit changed();
}

void VipPageController::settleSwipe(qreal dx, qreal width)
{
    if (width <= 0 || std::abs(dx) <= width / 4) return;
    // A drag towards the start (leftwards) brings the next tier in from the end side.
    const int next = tierIndex() + (dx < 0 ? 1 : -1);
    if (next >= 0 && next < int(currentGroups().size())) selectTier(next);
}

void VipPageController::selectPackage(int index)
{
    const auto groups = currentGroups();
    if (groups.empty() || index < 0 || index >= int(groups[std::size_t(tierIndex())].packages.size())) return;
    m_packageIndex = index;
    emit changed();
}

void VipPageController::selectChannel(int index)
{
    if (!m_container || creatingOrder()) return;
    const auto notifier = m_container->notifier(thirdPartyPaymentNotifierProvider);
    const auto list = shownChannels(notifier->state(), *notifier);
    if (!list || index < 0 || index >= int(list->size())) return;
    m_channel = (*list)[std::size_t(index)];
    emit changed();
}

void VipPageController::purchase()
{
    if (!m_container) return;
    auto ticket = m_purchaseGate.enter(clockOf(m_container));
    if (!ticket) return;
    widgets::ActionGate::holdDuring(std::move(ticket), purchaseTask());
}

QCoro::Task<> VipPageController::purchaseTask()
{
    if (!m_container || !purchaseVisible()) co_return;
    const auto groups = currentGroups();
    const Package package = groups[std::size_t(tierIndex())].packages[std::size_t(m_packageIndex)];
    if (package.id <= 0) {
        Toast::error(kInvalidPackageMessage);
        co_return;
    }
    if (!m_faceB) {
        Toast::error(kInAppPurchaseMessage);
        co_return;
    }
    if (!m_channel) {
        Toast::error(kChooseChannelMessage);
        co_return;
    }
    if (m_channel->type == PaymentType::iap) {
        Toast::error(kInAppPurchaseMessage);
        co_return;
    }
    const auto notifier = m_container->notifier(thirdPartyPaymentNotifierProvider);
    // One order per tap: a tap while one is being created neither asks nor touches the toasts.
    if (notifier->isCreatingOrder()) co_return;
    const PaymentChannel channel = *m_channel;
    Toast::loading(kCreatingOrderMessage);
    // From here on `this` may go (the page closed); the notifier and the toasts stay.
    auto started = notifier->startPayment(channel, package.id);
    const bool opened = co_await std::move(started);
    Toast::hide();
    if (opened) {
        // A second tap for the same package shows the order it already has.
        if (const auto* created = std::get_if<PaymentOrderCreated>(&notifier->state()); created && created->reopened)
            Toast::info(pendingOrderMessage(created->response.order));
        co_return;
    }
    if (const auto* failed = std::get_if<PaymentFailed>(&notifier->state())) Toast::error(failed->message);
}

void VipPageController::retry()
{
    if (!m_container) return;
    if (auto ticket = m_loadGate.enter(clockOf(m_container))) loadPackages(std::move(ticket));
}

void VipPageController::loadPackages(widgets::ActionGate::Ticket ticket)
{
    if (!ticket) return;
    widgets::ActionGate::holdDuring(std::move(ticket),
                                    m_container->notifier(packageNotifierProvider)->loadPackageList());
}

void VipPageController::refresh()
{
    // A pull is no click: it waits out no gesture, only a load that runs.
    auto ticket = m_container ? m_loadGate.hold() : widgets::ActionGate::Ticket();
    // The pull's indicator waits for its end: a pull that loads nothing ends at once.
    if (!ticket) {
        emit refreshFinished();
        return;
    }
    widgets::ActionGate::holdDuring(std::move(ticket), refreshTask());
}

QCoro::Task<> VipPageController::refreshTask()
{
    if (!m_container) co_return;
    QPointer<VipPageController> self(this);
    // An order paid in the browser shows as membership only once the user is loaded again: a
    // pull reloads the user beside the packages (the home page and the drawer follow it).
    refreshSignedInUser(m_container);
    const auto notifier = m_container->notifier(packageNotifierProvider);
    co_await notifier->refresh();
    // The channels reload with the body that the new packages show.
    if (self) emit self->refreshFinished();
}

void VipPageController::openOrders()
{
    if (!m_container) return;
    AppRoutes::pushOrderList(*m_container->read(appRouterProvider));
}

} // namespace tavrel::vip
