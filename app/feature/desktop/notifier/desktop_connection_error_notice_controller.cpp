#include "desktop_connection_error_notice_controller.h"

#include <QTimer>

#include "app/core/qml/page_cover.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/vpn/vpn_connection_notifier.h"
#include "app/core/vpn/vpn_persistence_service.h"
#include "app/feature/desktop/notifier/desktop_connection_error_notice.h"

namespace tavrel::desktop {

namespace {

/// The user has been told that line `lineId` is withdrawn: where it is still the choice,
/// automatic selection takes its place (shown at once and stored), so neither the home page
/// nor a retry offers it again. A choice made meanwhile stays.
void forgetWithdrawnLine(di::Container& container, const QString& lineId)
{
    if (container.read(vpn::isAutoConnectModeProvider) || container.read(vpn::selectedLineIdProvider) != lineId) return;
    container.notifier(vpn::isAutoConnectModeProvider)->set(true);
    container.notifier(vpn::selectedRegionProvider)->set(std::nullopt);
    container.notifier(vpn::selectedLineIdProvider)->set(std::nullopt);
    // The store writes at once: the task has ended when the call returns.
    container.read(vpn::vpnPersistenceServiceProvider)->saveAutoMode();
}

} // namespace

DesktopConnectionErrorNoticeController::DesktopConnectionErrorNoticeController(QObject* parent) : QObject(parent)
{ }

DesktopConnectionErrorNoticeController::~DesktopConnectionErrorNoticeController() = default;

bool DesktopConnectionErrorNoticeController::pageOnTop() const
{
    return !qml::pageCovered(m_page, m_routeOnTop, m_ownLayersOpen);
}

void DesktopConnectionErrorNoticeController::componentComplete()
{
    m_container = qml::containerOf(this);
    if (!m_container) return;
    QPointer<DesktopConnectionErrorNoticeController> self(this);
    DesktopConnectionErrorNoticeHost host;
    // The scene draws the current state on the loop's next turn; the checks run after it.
    host.afterFrame = [self](std::function<void()> fn) {
        if (self) QTimer::singleShot(0, self, std::move(fn));
    };
    host.pageOnTop = [self] { return self && self->pageOnTop(); };
    host.readCurrentError = currentConnectionErrorReader(*m_container);
    host.showDialog = [self](QString titleKey, QString textKey, std::function<void()> closed) {
        if (!self) return closed();
        self->m_titleKey = titleKey;
        self->m_textKey = textKey;
        // The failure the dialog is about is the one shown now (the notice has just checked).
        const auto failure = self->m_container ? currentConnectionErrorReader(*self->m_container)() : std::nullopt;
        self->m_offersRegionList = failure && vpn::desktopConnectionErrorOffersRegionList(*failure);
        const auto* gone = failure ? std::get_if<vpn::failure::LineGone>(&failure->kind()) : nullptr;
        self->m_goneLine = gone ? std::optional(gone->lineId) : std::nullopt;
        self->m_closed = std::move(closed);
        emit self->dialogChanged();
    };
    host.retextDialog = [self](QString titleKey, QString textKey) {
        if (!self || !self->m_closed) return;
        self->m_titleKey = titleKey;
        self->m_textKey = textKey;
        emit self->dialogChanged();
    };
    m_notice = std::make_unique<DesktopConnectionErrorNotice>(std::move(host));
    m_subscription = m_container->listen(
        vpn::vpnConnectionNotifierProvider,
        [self](const vpn::VpnConnectionState& state) {
            if (self && self->m_notice) self->m_notice->observe(desktopConnectionFailure(state));
        },
        true);
}

void DesktopConnectionErrorNoticeController::openRegionList()
{
    if (!m_closed) return;
    dismiss();
    if (!m_container) return;
    // The region list is a plain page over the home page, as the drawer opens it.
    m_container->read(appRouterProvider)->pushPage(QStringLiteral("ServerListPage"), {});
}

void DesktopConnectionErrorNoticeController::dismiss()
{
    if (!m_closed) return;
    const auto closed = std::move(m_closed);
    m_closed = nullptr;
    const auto gone = std::exchange(m_goneLine, std::nullopt);
    closed();
    emit dialogChanged();
    // Told that the line is gone, the user is not offered it again (the region line, a retry).
    if (gone && m_container) forgetWithdrawnLine(*m_container, *gone);
}

} // namespace tavrel::desktop
