#include "ai_optimization_controller.h"

#include <QMetaObject>

#include "app/core/qml/qml_scope.h"
#include "app/core/toast/toast.h"
#include "app/feature/server_recommendation/model/ai_recommendation_display.h"
#include "base/time/container_clock.h"

namespace tavrel::recommendation {

namespace {
QVariantMap metric(const QString& label, const QString& icon, const Graded& figure)
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("value"), figure.text},
            {QStringLiteral("colour"), figure.colour}};
}
} // namespace

QVariantMap cardOf(const AIServerRecommendation& r)
{
    const Graded rating = scoreRating(r.score);
    QVariantList metrics{metric(QStringLiteral("速度"), QStringLiteral("speed"), speedFigure(r.server.speed)),
                         metric(QStringLiteral("延迟"), QStringLiteral("timer"), pingFigure(r.server.ping)),
                         // The service publishes no load for its lines.
                         metric(QStringLiteral("负载"), QStringLiteral("trend"), loadFigure(std::nullopt))};
    return {{QStringLiteral("serverId"), r.server.id},
            {QStringLiteral("serverName"), r.server.name},
            {QStringLiteral("location"), r.server.location},
            {QStringLiteral("premium"), r.server.isPremium},
            {QStringLiteral("score"), scoreText(r.score)},
            {QStringLiteral("ratingWord"), rating.text},
            {QStringLiteral("ratingColour"), rating.colour},
            {QStringLiteral("reason"), r.reason.primary},
            {QStringLiteral("metrics"), metrics},
            {QStringLiteral("tags"), r.optimizedFor},
            {QStringLiteral("recommended"), r.isRecommended},
            {QStringLiteral("buttonLabel"), r.isRecommended ? QStringLiteral("推荐测速") : QStringLiteral("开始测速")}};
}

AIOptimizationController::AIOptimizationController(QObject* parent) : QObject(parent)
{ }

AIOptimizationController::~AIOptimizationController() = default;

void AIOptimizationController::componentComplete()
{
    attach(qml::containerOf(this));
}

void AIOptimizationController::attach(di::Container* container)
{
    m_container = container;
    if (!m_container) return;
    QPointer<AIOptimizationController> self(this);
    const auto notify = [self](const auto&) {
        if (self) emit self->changed();
    };
    m_state = m_container->listen(aIServerRecommendationNotifierProvider,
                                  std::function<void(const AIServerRecommendationState&)>(notify));
    m_scenario = m_container->listen(currentOptimizationScenarioProvider,
                                     std::function<void(const AIOptimizationScenario&)>(notify));
    // The first request once the page is built, for the scenario held now.
    const AIOptimizationScenario first = scenario();
    QMetaObject::invokeMethod(
        this,
        [self, first]() {
            if (!self || !self->m_container) return;
            auto request =
                self->m_container->notifier(aIServerRecommendationNotifierProvider)->getRecommendations(first);
        },
        Qt::QueuedConnection);
    emit changed();
}

AIServerRecommendationState AIOptimizationController::current() const
{
    if (!m_container) return AIServerRecommendationStateInitial{};
    return m_container->read(aIServerRecommendationNotifierProvider);
}

AIOptimizationScenario AIOptimizationController::scenario() const
{
    if (!m_container) return AIOptimizationScenario::general;
    return m_container->read(currentOptimizationScenarioProvider);
}

AIOptimizationController::View AIOptimizationController::view() const
{
    return std::visit(overloaded{[](const AIServerRecommendationStateInitial&) { return View::Initial; },
                                 [](const AIServerRecommendationStateLoading&) { return View::Loading; },
                                 [](const AIServerRecommendationStateAnalyzing&) { return View::Analyzing; },
                                 [](const AIServerRecommendationStateSuccess& s) {
                                     return s.recommendations.empty() ? View::Empty : View::List;
                                 },
                                 [](const AIServerRecommendationStateError&) { return View::Error; }},
                      current());
}

QString AIOptimizationController::loadingText() const
{
    const AIServerRecommendationState state = current();
    if (std::holds_alternative<AIServerRecommendationStateLoading>(state))
        return QStringLiteral("正在获取服务器列表...");
    if (std::holds_alternative<AIServerRecommendationStateAnalyzing>(state))
        return QStringLiteral("AI正在分析您的使用模式...");
    return {};
}

QString AIOptimizationController::errorMessage() const
{
    const AIServerRecommendationState state = current();
    if (const auto* e = std::get_if<AIServerRecommendationStateError>(&state)) return e->message;
    return {};
}

QVariantList AIOptimizationController::scenarios() const
{
    const AIOptimizationScenario chosen = scenario();
    QVariantList out;
    for (int i = 0; i <= int(AIOptimizationScenario::general); ++i) {
        const auto s = AIOptimizationScenario(i);
        const ScenarioTexts texts = scenarioTexts(s);
        out.append(QVariantMap{{QStringLiteral("name"), scenarioName(s)},
                               {QStringLiteral("label"), texts.label},
                               {QStringLiteral("icon"), texts.icon},
                               {QStringLiteral("selected"), s == chosen}});
    }
    return out;
}

QVariantMap AIOptimizationController::selected() const
{
    const ScenarioTexts texts = scenarioTexts(scenario());
    return {{QStringLiteral("title"), texts.title},
            {QStringLiteral("description"), texts.description},
            {QStringLiteral("icon"), texts.icon}};
}

QVariantList AIOptimizationController::cards() const
{
    const AIServerRecommendationState state = current();
    QVariantList out;
    if (const auto* s = std::get_if<AIServerRecommendationStateSuccess>(&state))
        for (const auto& r : s->recommendations) out.append(cardOf(r));
    return out;
}

void AIOptimizationController::chooseScenario(const QString& name)
{
    if (!m_container) return;
    // A choice: the gate holds only the rest of the click's gesture.
    const auto ticket = m_scenarioGate.enter(clockOf(m_container));
    if (!ticket) return;
    const auto chosen = scenarioFromName(name);
    if (!chosen || *chosen == scenario()) return;
    m_container->notifier(currentOptimizationScenarioProvider)->set(*chosen);
    auto switching = m_container->notifier(aIServerRecommendationNotifierProvider)->switchScenario(*chosen);
}

void AIOptimizationController::refresh()
{
    if (!m_container) return;
    auto ticket = m_refreshGate.enter(clockOf(m_container));
    if (!ticket) return;
    widgets::ActionGate::holdDuring(
        std::move(ticket), m_container->notifier(aIServerRecommendationNotifierProvider)->refreshRecommendations());
}

void AIOptimizationController::connectTo(const QString& serverId)
{
    if (!m_container) return;
    auto ticket = m_connectGate.enter(clockOf(m_container));
    if (!ticket) return;
    const AIServerRecommendationState state = current();
    const auto* shown = std::get_if<AIServerRecommendationStateSuccess>(&state);
    if (!shown) return;
    const auto it = std::find_if(shown->recommendations.begin(), shown->recommendations.end(),
                                 [&](const AIServerRecommendation& r) { return r.server.id == serverId; });
    if (it == shown->recommendations.end()) return;
    m_connectingId = serverId;
    emit connectingChanged();
    QPointer<AIOptimizationController> self(this);
    const QString name = it->server.name;
    [](QPointer<AIOptimizationController> self, QPointer<di::Container> container, QString id, QString name,
       widgets::ActionGate::Ticket ticket) -> QCoro::Task<> {
        auto running = RecommendationConnect::run(container, id, name);
        const ConnectOutcome outcome = co_await std::move(running);
        ticket.release();
        // The message is the user's either way; the page may have closed meanwhile.
        if (outcome.connected) Toast::success(outcome.message);
        else Toast::error(outcome.message);
        if (!self) co_return;
        self->m_connectingId.clear();
        emit self->connectingChanged();
        emit self->connectFinished(outcome.connected, outcome.message);
    }(self, m_container, serverId, name, std::move(ticket));
}

} // namespace tavrel::recommendation
