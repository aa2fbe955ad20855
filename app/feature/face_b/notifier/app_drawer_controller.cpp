#include "app_drawer_controller.h"

#include "base/time/container_clock.h"

#include "app/core/identity/app_info.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/share/share_service.h"
#include "app/core/toast/toast.h"
#include "app/core/widgets/brand_dialogs.h"
#include "app/core/widgets/session_end_gate.h"
#include "app/core/session/user_display_info.h"
#include "app/feature/activity_webview/activity_launcher.h"
#include "app/feature/announcement/notifier/announcement_notifiers.h"
#include "app/feature/customer_service/notifier/customer_service_notifier.h"
#include "app/feature/invite_binding/notifier/share_link_notifier.h"
#include "app/feature/version_update/notifier/version_update_service.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::face_b {

using version_update::VersionCheckStatus;

VersionChipModel versionChipModel(VersionCheckStatus status, bool dialogVisible, const QString& version)
{
    VersionChipModel out;
    using Mark = VersionMark::Value;
    using Tone = VersionTone::Value;
    switch (status) {
    case VersionCheckStatus::idle: out = {Mark::Refresh, QStringLiteral("版本 ") + version, Tone::Idle, true}; break;
    case VersionCheckStatus::checking:
        out = {Mark::Loading, QStringLiteral("正在检查更新..."), Tone::Busy, true};
        break;
    case VersionCheckStatus::latest: out = {Mark::Check, QStringLiteral("已是最新版本"), Tone::Busy, true}; break;
    case VersionCheckStatus::available: out = {Mark::Update, QStringLiteral("发现新版本"), Tone::Busy, true}; break;
    case VersionCheckStatus::error: out = {Mark::Error, QStringLiteral("检查失败，点此重试"), Tone::Error, true}; break;
    }
    out.enabled = status != VersionCheckStatus::checking && !dialogVisible;
    return out;
}

// ---------------------------------------------------------------------------------------------

void AppDrawerController::setContainer(di::Container* container)
{
    m_container = container;
    attach();
}

void AppDrawerController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    attach();
}

void AppDrawerController::attach()
{
    m_subscriptions.clear();
    if (!m_container) return;
    auto& c = *m_container;
    m_subscriptions.push_back(c.listen(
        userDisplayInfoProvider, std::function<void(const UserDisplayData&)>([this](const auto&) { updateHeader(); })));
    m_subscriptions.push_back(
        c.listen(appInfoProvider,
                 std::function<void(const AsyncValue<AppInfoEntity>&)>([this](const auto&) { updateVersion(); })));
    m_subscriptions.push_back(
        c.listen(version_update::versionCheckStatusProvider,
                 std::function<void(const VersionCheckStatus&)>([this](const auto&) { updateVersion(); })));
    m_subscriptions.push_back(c.listen(version_update::versionUpdateDialogVisibleProvider,
                                       std::function<void(const bool&)>([this](const auto&) { updateVersion(); })));
    // Watched only while the drawer shows, so each opening asks for the count afresh.
    m_subscriptions.push_back(
        c.listen(announcement::unreadBulletinCountNotifierProvider,
                 std::function<void(const AsyncValue<int>&)>([this](const auto&) { updateBadge(); })));
    updateHeader();
    updateVersion();
    updateBadge();
}

void AppDrawerController::updateHeader()
{
    if (!m_container) return;
    const UserDisplayData data = m_container->read(userDisplayInfoProvider);
    const DrawerHeaderLines header = drawerHeaderLines(data);
    if (header != m_header) {
        m_header = header;
        emit headerChanged();
    }
    if (data.activeMemberships != m_memberships) {
        m_memberships = data.activeMemberships;
        emit membershipsChanged();
    }
}

void AppDrawerController::updateBadge()
{
    if (!m_container) return;
    const auto next = unreadBadgeText(m_container->read(announcement::unreadBulletinCountNotifierProvider));
    if (next == m_badge) return;
    m_badge = next;
    emit badgeChanged();
}

void AppDrawerController::updateVersion()
{
    if (!m_container) return;
    const auto info = m_container->read(appInfoProvider).valueOrNull();
    const auto version = info ? std::optional<QString>(info->presentVersion()) : std::nullopt;
    const VersionChipModel chip = versionChipModel(
        m_container->read(version_update::versionCheckStatusProvider),
        m_container->read(version_update::versionUpdateDialogVisibleProvider), version.value_or(QString()));
    if (version == m_version && chip == m_chip) return;
    m_version = version;
    m_chip = chip;
    emit versionChanged();
}

QVariantList AppDrawerController::memberships() const
{
    QVariantList out;
    for (const auto& m : m_memberships) out << m.toVariantMap();
    return out;
}

void AppDrawerController::setSharing(bool sharing)
{
    if (m_isSharing == sharing) return;
    m_isSharing = sharing;
    emit isSharingChanged();
}

void AppDrawerController::logout()
{
    LogoutConfirm confirm = [] {
        return widgets::showBrandConfirmDialog(
            QStringLiteral("确认退出登录"), QStringLiteral("退出后将清理当前设备的登录状态，已购买权益不会受到影响。"),
            QStringLiteral("确认退出"), QStringLiteral("再想想"));
    };
    // The settings page's sign-out shares the gate: one ending at a time, wherever it starts.
    auto ticket = widgets::enterSessionEnd(m_container);
    if (!ticket) return;
    QPointer<AppDrawerController> self(this);
    widgets::ActionGate::holdDuring(std::move(ticket),
                                    runLogout(QPointer<QObject>(this), m_container, std::move(confirm), [self] {
                                        if (self) emit self->closeRequested();
                                    }));
}

void AppDrawerController::share()
{
    if (!m_container) return;
    auto ticket = m_gate.enter(clockOf(m_container));
    if (!ticket) return;
    widgets::ActionGate::holdDuring(std::move(ticket), shareTask());
}

QCoro::Task<> AppDrawerController::shareTask()
{
    if (!m_container) co_return;
    QPointer<AppDrawerController> self(this);
    QPointer<di::Container> container = m_container;
    setSharing(true);
    try {
        const auto notifier = container->notifier(shareLinkNotifierProvider);
        const std::optional<InviteInfoData> info = co_await notifier->getShareInfo();
        if (self) {
            if (!info) {
                Toast::error(QStringLiteral("获取分享信息失败，请稍后重试"));
            } else {
                // Named first: g++ 12 mishandles temporaries in a statement that awaits.
                auto sharing = ShareService::shareToFriends(QPointer<QObject>(self.data()), info->shareText, info->url);
                co_await std::move(sharing);
            }
        }
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::named("AppDrawerController").caught(QStringLiteral("share failed"));
    }
    if (!self) co_return;
    self->setSharing(false);
    // Unlike the other entries this one closes the drawer only when it is done.
    emit self->closeRequested();
}

void AppDrawerController::openCustomerService()
{
    if (!m_container) return;
    auto ticket = m_gate.enter(clockOf(m_container));
    if (!ticket) return;
    widgets::ActionGate::holdDuring(std::move(ticket), customerServiceTask());
}

QCoro::Task<> AppDrawerController::customerServiceTask()
{
    if (!m_container) co_return;
    QPointer<di::Container> container = m_container;
    emit closeRequested();
    // From here on the drawer may be gone: only the container is used. A failure reaches the
    // user through CustomerServiceToastListener.
    const auto notifier = container->notifier(customer_service::customerServiceNotifierProvider);
    const std::optional<QString> url = co_await notifier->prepareCustomerServiceUrl();
    if (!url || !container) co_return;
    const auto router = container->read(appRouterProvider);
    if (router) router->pushPage(QStringLiteral("CustomerServiceWebViewPage"), {{QStringLiteral("url"), *url}});
}

QVariantList AppDrawerController::menuGroups() const
{
    QVariantList groups;
    for (const auto& group : drawerRows()) {
        QVariantList rows;
        for (const DrawerRow& row : group)
            rows.append(QVariantMap{{QStringLiteral("key"), row.key},
                                    {QStringLiteral("icon"), row.icon},
                                    {QStringLiteral("title"), row.title},
                                    {QStringLiteral("badged"), row.entry == DrawerEntry::announcement},
                                    {QStringLiteral("sharing"), row.entry == DrawerEntry::share}});
        groups.append(QVariant(rows));
    }
    return groups;
}

void AppDrawerController::activate(const QString& key)
{
    const auto entry = drawerEntryOf(key);
    if (!entry || !m_container) return;
    auto ticket = m_gate.enter(clockOf(m_container));
    if (!ticket) return;
    const DrawerTap tap = drawerTap(*entry);
    using K = DrawerTap::Kind;
    switch (tap.kind) {
    case K::customerService: widgets::ActionGate::holdDuring(std::move(ticket), customerServiceTask()); return;
    case K::share: widgets::ActionGate::holdDuring(std::move(ticket), shareTask()); return;
    case K::push:
    case K::pushPage:
    case K::openInvite: break;
    }
    // The drawer closes before the page opens, so the new page is not covered by it.
    QPointer<di::Container> container = m_container;
    emit closeRequested();
    if (!container) return;
    if (tap.kind == K::openInvite) {
        ActivityLauncherInvite::openInvite(*container);
        return;
    }
    const auto router = container->read(appRouterProvider);
    if (!router) return;
    if (tap.kind == K::push) router->push(tap.target);
    // The region list answers with the choice; the drawer has nothing to do with it.
    else router->pushPage(tap.target, {}, [](const QVariant&) {});
}

void AppDrawerController::openAccount()
{
    QPointer<di::Container> container = m_container;
    emit closeRequested();
    if (!container) return;
    if (const auto router = container->read(appRouterProvider)) router->push(QStringLiteral("/my-account"));
}

void AppDrawerController::checkVersion()
{
    if (!m_container) return;
    auto ticket = m_gate.enter(clockOf(m_container));
    if (!ticket) return;
    widgets::ActionGate::holdDuring(std::move(ticket), checkVersionTask());
}

QCoro::Task<> AppDrawerController::checkVersionTask()
{
    if (!m_container) co_return;
    // Read again: the chip may not have redrawn since the last change.
    const VersionCheckStatus status = m_container->read(version_update::versionCheckStatusProvider);
    const bool dialogVisible = m_container->read(version_update::versionUpdateDialogVisibleProvider);
    if (status == VersionCheckStatus::checking || dialogVisible) co_return;
    const auto service = m_container->read(version_update::versionUpdateServiceProvider);
    auto check = service->manualCheckForUpdate(QPointer<QObject>(this));
    co_await std::move(check);
}

// ---------------------------------------------------------------------------------------------

void CustomerServiceToastListener::setContainer(di::Container* container)
{
    m_container = container;
    attach();
}

void CustomerServiceToastListener::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    attach();
}

void CustomerServiceToastListener::attach()
{
    m_subscription = {};
    if (!m_container) return;
    using namespace customer_service;
    m_subscription = m_container->listen(
        customerServiceNotifierProvider,
        std::function<void(const CustomerServiceState&)>([this](const CustomerServiceState& s) {
            std::visit(
                overloaded{[this](const CustomerServiceFailed& failed) {
                               Toast::hide();
                               Toast::error(failed.message);
                               QPointer<CustomerServiceToastListener> self(this);
                               QMetaObject::invokeMethod(
                                   this,
                                   [self] {
                                       if (!self || !self->m_container) return;
                                       self->m_ownReset = true;
                                       self->m_container->notifier(customerServiceNotifierProvider)->resetToIdle();
                                       self->m_ownReset = false;
                                   },
                                   Qt::QueuedConnection);
                           },
                           [this](const CustomerServiceIdle&) {
                               if (!m_ownReset) Toast::hide();
                           }},
                s);
        }));
}

} // namespace tavrel::face_b
