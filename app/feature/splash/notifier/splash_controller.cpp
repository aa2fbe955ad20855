#include "splash_controller.h"

#include "app/core/identity/app_info.h"
#include "app/core/session/auth_service.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_a.h"
#include "app/feature/splash/notifier/splash_sequence.h"
#include "base/time/container_clock.h"

namespace tavrel::splash {

namespace {
const QString kFallbackTitle = QStringLiteral("Velmora网络工具");
}

SplashController::SplashController(QObject* parent) : QObject(parent), m_title(kFallbackTitle)
{ }

void SplashController::setFace(Face face)
{
    if (m_face == face) return;
    m_face = face;
    emit faceChanged();
}

void SplashController::componentComplete()
{
    m_container = qml::containerOf(this);
    if (!m_container) {
        qWarning("SplashController: the QML engine has no container");
        return;
    }
    m_gate = m_container->read(splashGateProvider);
    connect(m_gate.get(), &SplashGate::stateChanged, this, &SplashController::updateBlocked);
    m_appInfo = m_container->listen(appInfoProvider, [this](const auto&) { updateTitle(); });
    updateTitle();
    updateBlocked();
    // At once: the first check's request is on its way while the rest of the page (and the
    // root around it) is built, and the first frame waits for its answer. Nothing it does
    // before that answer touches the page.
    start();
}

void SplashController::start()
{
    if (!m_container) return;
    di::Container* c = m_container;
    const QPointer<di::Container> guard = m_container;
    SplashSequenceDeps deps;
    deps.faceA = m_face == Face::A;
    deps.clock = c->read(clockProvider);
    deps.gate = m_gate;
    deps.firstFrame = c->read(firstFrameProvider);
    deps.isLoggedIn = [guard] { return guard && guard->read(loginStateProvider); };
    deps.reportDevice = [guard] {
        if (guard) guard->read(splashDeviceReportProvider)();
    };
    const Face face = m_face;
    deps.hideSplash = [guard, face] {
        if (!guard) return;
        if (face == Face::B) guard->notifier(splashStateProvider)->hideSplash();
        else guard->notifier(splashStateAProvider)->hideSplash();
    };
    runSplashSequence(QPointer<QObject>(this), std::move(deps));
}

void SplashController::retry()
{
    if (!m_gate || !m_container) return;
    auto ticket = m_retryGate.enter(clockOf(m_container));
    if (!ticket) return;
    widgets::ActionGate::holdDuring(std::move(ticket), m_gate->retry());
}

void SplashController::updateBlocked()
{
    const bool blocked = m_gate && m_gate->state() == GateState::blocked;
    if (blocked == m_blocked) return;
    m_blocked = blocked;
    emit blockedChanged();
}

void SplashController::updateTitle()
{
    if (!m_container) return;
    const auto info = m_container->read(appInfoProvider).valueOrNull();
    const QString title = info ? info->name : kFallbackTitle;
    if (title == m_title) return;
    m_title = title;
    emit titleChanged();
}

} // namespace tavrel::splash
