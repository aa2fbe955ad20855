#include "speed_stats_model.h"

#include "app/core/qml/qml_scope.h"
#include "base/logging/logger.h"
#include "engine/proxy/active_proxy_notifier.h"
#include "engine/service/singbox_service.h"
#include "base/async/latch.h"
#include "base/time/container_clock.h"

namespace tavrel::home {

void SpeedStatsModel::setRates(qint64 downlink, qint64 uplink)
{
    if (downlink == m_downlink && uplink == m_uplink) return;
    m_downlink = downlink;
    m_uplink = uplink;
    emit changed();
}

void SpeedStatsModel::componentComplete()
{
    di::Container* c = qml::containerOf(this);
    if (!c) return;
    QPointer<SpeedStatsModel> self(this);
    try {
        const auto stream = c->read(engine::singboxServiceProvider)->watchStats();
        // An error event leaves the last good sample on screen.
        m_stats = stream->listen([self](const engine::Stream<engine::SingboxStats>::Event& event) {
            if (self && event) self->setRates(event->downlink, event->uplink);
        });
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().error(QStringLiteral("speed figures: statistics unavailable"),
                                     describeError(std::current_exception()));
    }
}

DelayTileModel::Kind DelayTileModel::kind() const
{
    switch (m_view.kind) {
    case DelayView::Kind::hidden: return Kind::Hidden;
    case DelayView::Kind::testing: return Kind::Testing;
    case DelayView::Kind::timeout: return Kind::Timeout;
    case DelayView::Kind::value: return Kind::Value;
    }
    return Kind::Hidden;
}

void DelayTileModel::componentComplete()
{
    m_container = qml::containerOf(this);
    if (!m_container) return;
    QPointer<DelayTileModel> self(this);
    try {
        m_subscription = m_container->listen(
            engine::activeProxyNotifierProvider,
            [self](const AsyncValue<engine::ProxyItemEntity>& active) {
                if (!self) return;
                self->m_active = active;
                self->update();
            },
            true);
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().error(QStringLiteral("delay tile: active proxy unavailable"),
                                     describeError(std::current_exception()));
    }
}

void DelayTileModel::update()
{
    const DelayView now = delayView(m_active);
    if (now.kind != DelayView::Kind::testing) {
        // A figure (or no proxy): the next placeholder waits afresh.
        m_figureWait.reset();
        m_overdue = false;
    } else if (!m_figureWait && !m_overdue && m_container) {
        QPointer<DelayTileModel> self(this);
        m_figureWait = m_container->read(clockProvider)->schedule(kDelayFigureWait, [self]() {
            if (!self) return;
            self->m_overdue = true;
            self->update();
        });
    }
    setView(delayView(m_active, m_overdue));
}

void DelayTileModel::setView(DelayView view)
{
    if (view == m_view) return;
    m_view = std::move(view);
    emit changed();
}

void DelayTileModel::test()
{
    if (!m_container || m_view.kind == DelayView::Kind::hidden) return;
    if (!m_testGate.enter(clockOf(m_container))) return;
    auto running = m_container->notifier(engine::activeProxyNotifierProvider)->urlTest(m_view.tag);
    // Still no figure: the placeholder shows again and waits its full time for this test.
    if (m_overdue) {
        m_figureWait.reset();
        m_overdue = false;
        update();
    }
}

} // namespace tavrel::home
