#include "home_page_controller.h"

#include <QQuickWindow>
#include <QTimer>

#include "base/preferences/preference_store.h"
#include "base/time/container_clock.h"
#include "app/core/qml/page_cover.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/toast/toast.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/core/session/user_display_info.h"
#include "app/core/session/user_info_notifier.h"
#include "app/feature/activity_webview/activity_launcher.h"
#include "app/feature/announcement/notifier/announcement_notifiers.h"
#include "app/feature/free_member/notifier/free_member_notifier.h"
#include "app/feature/home/model/home_texts.h"
#include "app/feature/node/notifier/node_notifier.h"
#include "app/feature/version_update/notifier/version_check_status.h"
#include "app/feature/version_update/notifier/version_update_service.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"

namespace tavrel::home {

namespace {

/// The longest wait for a frame before a deferred step runs anyway.
constexpr std::chrono::milliseconds kFrameWait{100};

FreeMemberPhase phaseOf(const free_member::FreeMemberState& state)
{
    using namespace free_member;
    return std::visit(overloaded{[](const FreeMemberInitial&) { return FreeMemberPhase::other; },
                                 [](const FreeMemberChecking&) { return FreeMemberPhase::checking; },
                                 [](const FreeMemberNotEligible&) { return FreeMemberPhase::other; },
                                 [](const FreeMemberEligible&) { return FreeMemberPhase::eligible; },
                                 [](const FreeMemberClaiming&) { return FreeMemberPhase::claiming; },
                                 [](const FreeMemberClaimed&) { return FreeMemberPhase::other; },
                                 [](const FreeMemberError&) { return FreeMemberPhase::other; }},
                      state);
}

int minutesOf(const free_member::FreeMemberState& state)
{
    if (const auto* e = std::get_if<free_member::FreeMemberEligible>(&state)) return e->durationMinutes;
    return 0;
}

void reportFailure(const char* what)
{
    logging::Logger::app().error(QStringLiteral("home: ") + QString::fromLatin1(what),
                                 describeError(std::current_exception()));
}

QCoro::Task<bool> readGuideHidden(QPointer<di::Container> container)
{
    if (!container) co_return false;
    const auto store = co_await container->future(sharedPreferencesProvider);
    const auto stored = store ? store->get(QString::fromLatin1(kInviteMemberGuideHiddenKey)) : std::nullopt;
    co_return stored && stored->typeId() == QMetaType::Bool && stored->toBool();
}

QCoro::Task<> silentCheck(QPointer<di::Container> container, QPointer<QObject> context)
{
    if (!container) co_return;
    const auto service = container->read(version_update::versionUpdateServiceProvider);
    co_await service->silentCheckForUpdate(context);
}

} // namespace

HomePageController::HomePageController(QObject* parent) : QObject(parent)
{ }

HomePageController::~HomePageController()
{
    QObject::disconnect(m_routerConnection);
}

void HomePageController::setPage(QQuickItem* page)
{
    if (m_page == page) return;
    m_page = page;
    emit pageChanged();
}

void HomePageController::setDrawerOpen(bool open)
{
    if (m_drawerOpen == open) return;
    m_drawerOpen = open;
    emit drawerOpenChanged();
}

void HomePageController::setDialogOpen(bool open)
{
    if (m_dialogOpen == open) return;
    m_dialogOpen = open;
    emit dialogOpenChanged();
}

bool HomePageController::onTop() const
{
    if (!m_container) return false;
    try {
        const auto router = m_container->read(appRouterProvider);
        if (!router || router->stack().empty()) return false;
        const PageEntry& top = router->stack().back();
        if (m_entryKey) return top.key == *m_entryKey;
        return !top.plain && RouteLocation::parse(top.resolution.location).path == QStringLiteral("/");
    } catch (...) {
        rethrowIfAbandoned();
        return false;
    }
}

void HomePageController::afterFrame(std::function<void()> fn)
{
    QPointer<HomePageController> self(this);
    // Wait one loop turn first: a page still being built is not in its window yet.
    QTimer::singleShot(0, this, [self, fn = std::move(fn)]() mutable {
        QQuickWindow* window = self && self->m_page ? self->m_page->window() : nullptr;
        if (!window || !window->isExposed()) {
            fn();
            return;
        }
        // Runs once: on the loop turn after the next swapped frame (the swap may happen on the
        // render thread), or after kFrameWait when the window draws nothing new.
        auto once = std::make_shared<std::function<void()>>(std::move(fn));
        const auto fire = [once] {
            if (auto run = std::exchange(*once, nullptr)) run();
        };
        QObject::connect(window, &QQuickWindow::frameSwapped, self, fire,
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        QTimer::singleShot(kFrameWait, self, fire);
        window->update();
    });
}

HomeDeps HomePageController::makeDeps()
{
    QPointer<di::Container> c = m_container;
    QPointer<HomePageController> self(this);
    HomeDeps d;
    d.clock = &clockOf(m_container);
    d.afterFrame = [self](std::function<void()> fn) {
        if (self) self->afterFrame(std::move(fn));
    };
    d.nextTurn = [self](std::function<void()> fn) {
        if (self) QTimer::singleShot(0, self, std::move(fn));
    };
    d.routeCurrent = [self] { return self && !qml::pageCovered(self->m_page, self->onTop(), self->m_dialogOpen); };
    d.drawerOpen = [self] { return self && self->m_drawerOpen; };

    d.isAutoMode = [c] { return c && c->read(vpn::isAutoConnectModeProvider); };
    d.hasSelectedRegion = [c] { return c && c->read(vpn::selectedRegionProvider).has_value(); };
    d.clearOverride = [c] {
        if (c) c->notifier(vpn::vpnConnectionNotifierProvider)->clearOverride();
    };
    d.connect = [c] {
        if (c) auto running = c->notifier(vpn::vpnConnectionNotifierProvider)->connect();
    };
    d.connectAuto = [c] {
        if (c) auto running = c->notifier(vpn::vpnConnectionNotifierProvider)->connectAuto();
    };
    d.disconnect = [c] {
        if (c) auto running = c->notifier(vpn::vpnConnectionNotifierProvider)->disconnect();
    };
    d.showInfo = [](QString text) { Toast::info(text); };

    d.loadRegions = [c] {
        if (c) auto running = c->notifier(node::nodeNotifierProvider)->loadNodeList();
    };
    d.resetConnectionConfig = [c] {
        if (c) c->notifier(node::connectionConfigNotifierProvider)->reset();
    };
    d.silentCheckForUpdate = [c, self]() {
        QPointer<QObject> context =
            self ? (self->m_page ? static_cast<QObject*>(self->m_page.data()) : self.data()) : nullptr;
        return silentCheck(c, context);
    };
    d.versionDialogVisible = [c] { return c && c->read(version_update::versionUpdateDialogVisibleProvider); };
    d.checkFreeMemberStatus = [c]() -> QCoro::Task<> {
        if (!c) return []() -> QCoro::Task<> { co_return; }();
        return c->notifier(freeMemberNotifierProvider)->checkStatus();
    };
    d.freeMemberPhase = [c] { return c ? phaseOf(c->read(freeMemberNotifierProvider)) : FreeMemberPhase::other; };

    d.inviteGuideHidden = [c]() { return readGuideHidden(c); };
    d.hideInviteGuide = [c] {
        const auto store = c ? c->read(sharedPreferencesProvider).valueOrNull() : std::nullopt;
        if (!store || !*store || !(*store)->set(QString::fromLatin1(kInviteMemberGuideHiddenKey), true))
            throw std::runtime_error("preference store unavailable");
    };
    d.openInviteDialog = [self] {
        if (self) emit self->inviteGuideRequested();
    };
    d.openInvite = [c] {
        if (c) ActivityLauncherInvite::openInvite(*c);
    };

    d.showFreeMemberClaimDialog = [self](int minutes) {
        if (self) emit self->freeMemberClaimRequested(minutes);
    };
    d.showPermissionDialog = [self](qint64 code, QString message, std::optional<int> group) {
        if (self) emit self->permissionDialogRequested(int(code), message, group ? QVariant(*group) : QVariant());
    };
    d.pushVip = [c](std::optional<int> group) {
        if (c) AppRoutes::pushVip(*c->read(appRouterProvider), group);
    };
    d.refreshUser = [c]() -> QCoro::Task<> {
        if (!c) return []() -> QCoro::Task<> { co_return; }();
        return c->notifier(userInfoNotifierProvider)->refresh();
    };
    return d;
}

void HomePageController::componentComplete()
{
    m_container = qml::containerOf(this);
    if (!m_container) return;
    m_logic = new HomeController(makeDeps(), this);
    connect(m_logic, &HomeController::userSyncRetryingChanged, this, &HomePageController::userSyncChanged);
    QPointer<HomePageController> self(this);
    di::Container& c = *m_container;

    try {
        const auto router = c.read(appRouterProvider);
        if (router && !router->stack().empty()) {
            const PageEntry& top = router->stack().back();
            if (!top.plain && RouteLocation::parse(top.resolution.location).path == QStringLiteral("/"))
                m_entryKey = top.key;
        }
        if (router)
            m_routerConnection =
                QObject::connect(router.get(), &Router::stackChanged, this, &HomePageController::onTopChanged);
        // Bindings read `onTop` before the container was known, when it could only say false.
        emit onTopChanged();
    } catch (...) {
        rethrowIfAbandoned();
        reportFailure("router unavailable");
    }

    try {
        m_state = c.read(vpn::vpnConnectionNotifierProvider);
        // Changes only: the state the page opens with is not a new refusal.
        m_subscriptions.push_back(
            c.listen(vpn::vpnConnectionNotifierProvider, [self](const vpn::VpnConnectionState& s) {
                if (!self) return;
                self->setConnectionState(s);
                if (self->m_logic) self->m_logic->onConnectionChanged(s);
            }));
    } catch (...) {
        rethrowIfAbandoned();
        reportFailure("connection state unavailable");
    }

    try {
        m_subscriptions.push_back(c.listen(
            userDisplayInfoProvider,
            [self](const UserDisplayData& data) {
                if (!self) return;
                QVariantList list;
                for (const auto& m : data.activeMemberships) list << m.toVariantMap();
                if (list == self->m_memberships) return;
                self->m_memberships = list;
                emit self->membershipsChanged();
            },
            true));
    } catch (...) {
        rethrowIfAbandoned();
        reportFailure("user display unavailable");
    }

    try {
        m_subscriptions.push_back(c.listen(
            userInfoNotifierProvider,
            [self](const AsyncValue<std::optional<UserInfo>>& user) {
                if (!self) return;
                const bool shown = userSyncBannerShown(self->m_userSyncError, user.hasError(), user.isLoading());
                if (shown == self->m_userSyncError) return;
                self->m_userSyncError = shown;
                emit self->userSyncChanged();
            },
            true));
    } catch (...) {
        rethrowIfAbandoned();
        reportFailure("user record unavailable");
    }

    try {
        // Loading and errors count as no notice.
        m_subscriptions.push_back(c.listen(
            announcement::homeNoticeNotifierProvider,
            [self](const AsyncValue<std::optional<announcement::HomeNotice>>& value) {
                if (!self) return;
                const auto notice = value.valueOrNull().value_or(std::nullopt);
                QVariantMap map;
                if (notice)
                    map = {{QStringLiteral("title"), notice->title},
                           {QStringLiteral("contentHtml"), notice->contentHtml},
                           {QStringLiteral("h5Url"), notice->h5Url.value_or(QString())}};
                if (map == self->m_notice) return;
                self->m_notice = map;
                emit self->noticeChanged();
            },
            true));
    } catch (...) {
        rethrowIfAbandoned();
        reportFailure("home notice unavailable");
    }

    try {
        m_logic->setInitialFreeMemberPhase(phaseOf(c.read(freeMemberNotifierProvider)));
        m_subscriptions.push_back(c.listen(freeMemberNotifierProvider, [self](const free_member::FreeMemberState& s) {
            if (self && self->m_logic) self->m_logic->onFreeMemberChanged(phaseOf(s), minutesOf(s));
        }));
    } catch (...) {
        rethrowIfAbandoned();
        reportFailure("free membership unavailable");
    }

    // Once per page: the checks start after the page's first frame.
    afterFrame([self] {
        if (self && self->m_logic) auto running = self->m_logic->runHomeStartupChecks();
    });
}

void HomePageController::setConnectionState(const vpn::VpnConnectionState& state)
{
    const bool wasConnected = connected();
    m_state = state;
    if (connected() != wasConnected) emit connectionChanged();
}

void HomePageController::toggle()
{
    if (m_logic) m_logic->handleToggle(m_state);
}

void HomePageController::retryUserSync()
{
    if (!m_logic) return;
    auto ticket = m_logic->enterUserSyncRetry();
    if (!ticket) return;
    auto running = m_logic->handleUserSyncRetry(std::move(ticket));
}

void HomePageController::upgrade(const QVariant& group)
{
    if (!m_logic) return;
    bool ok = false;
    const int g = group.toInt(&ok);
    m_logic->upgradeFromPermissionDialog(group.isValid() && !group.isNull() && ok ? std::optional<int>(g)
                                                                                  : std::nullopt);
}

void HomePageController::inviteChosen()
{
    if (m_logic) m_logic->inviteDialogInvite();
}

bool HomePageController::neverPromptChosen()
{
    return m_logic && m_logic->inviteDialogNeverPrompt();
}

void HomePageController::inviteClosed()
{
    if (m_logic) m_logic->inviteDialogClosed();
}

} // namespace tavrel::home
