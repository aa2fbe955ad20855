#include "splash_services.h"

#include "app/feature/device/notifier/device_notifiers.h"

#include "app/core/connectivity/connectivity_gate.h"
#include "vespral.h"

namespace tavrel::splash {

namespace {

/// The connectivity gate of the container, as the splash pages see it. The overlay's retry is
/// the gate's re-check, which a check in flight absorbs.
class ConnectivityGateAdapter final : public SplashGate {
public:
    explicit ConnectivityGateAdapter(std::shared_ptr<connectivity::ConnectivityGate> gate) : m_gate(std::move(gate))
    {
        connect(m_gate.get(), &di::NotifierBase::changed, this, &SplashGate::stateChanged);
    }
    QCoro::Task<> ensure() override { return m_gate->ensure(); }
    GateState state() const override
    {
        switch (m_gate->state()) {
        case connectivity::ConnectivityGateState::checking: return GateState::checking;
        case connectivity::ConnectivityGateState::ok: return GateState::ok;
        case connectivity::ConnectivityGateState::blocked: return GateState::blocked;
        }
        return GateState::checking;
    }
    QCoro::Task<> retry() override { return m_gate->retry(); }

private:
    std::shared_ptr<connectivity::ConnectivityGate> m_gate;
};

/// Releases the one deferral start-up put on the engine's first frame.
class EngineFirstFrame final : public FirstFrame {
public:
    void release() override
    {
        if (m_released) return;
        m_released = true;
        if (auto* engine = vespral::Engine::instance(); engine && engine->firstFrameDeferred())
            engine->allowFirstFrame();
    }

private:
    bool m_released = false;
};

} // namespace

const di::Provider<std::shared_ptr<SplashGate>>
    splashGateProvider("splashGateProvider", [](di::Ref& ref) -> std::shared_ptr<SplashGate> {
        return std::make_shared<ConnectivityGateAdapter>(ref.notifier(connectivity::connectivityGateProvider));
    });

const di::Provider<std::shared_ptr<FirstFrame>> firstFrameProvider("firstFrameProvider",
                                                                   [](di::Ref&) -> std::shared_ptr<FirstFrame> {
                                                                       return std::make_shared<EngineFirstFrame>();
                                                                   });

const di::Provider<std::function<void()>> splashDeviceReportProvider("splashDeviceReportProvider", [](di::Ref& ref) {
    const QPointer<di::Container> container = &ref.container();
    return std::function<void()>([container] {
        if (container) container->notifier(device::deviceReportNotifierProvider)->reportIfNeeded();
    });
});

} // namespace tavrel::splash
