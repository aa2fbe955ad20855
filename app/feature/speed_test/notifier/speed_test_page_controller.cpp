#include "speed_test_page_controller.h"

#include <algorithm>
#include <cmath>

#include "app/core/qml/qml_scope.h"
#include "app/feature/speed_test/data/speed_test_service.h"
#include "base/logging/logger.h"
#include "base/time/container_clock.h"

namespace tavrel::speed_test {

namespace {

constexpr Millis kPrepare{1000};

QVariantMap point(double x, double y)
{
    return {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}};
}

QCoro::Task<> runStart(QPointer<SpeedTestPageController> page, std::shared_ptr<SpeedTestService> service,
                       SpeedTestType type, Clock* clock, std::function<void(SpeedTestState)> set)
{
    co_await clock->sleep(kPrepare);
    if (!page) co_return;
    const SpeedTestProgress progress = [page, set](double value, const QString& phase) {
        if (!page) return;
        set(SpeedTestTesting{value, phase, page->samples()});
    };
    // Leaving the page ends the run: nothing is left measuring for a page nobody sees.
    const SpeedTestStopped stopped = [page] { return page.isNull(); };
    const auto outcome = co_await service->startSpeedTest(type, progress, stopped);
    if (!page) co_return;
    if (outcome) set(SpeedTestCompleted{*outcome});
    else set(SpeedTestError{outcome.error()});
}

} // namespace

QString progressText(double progress, const std::optional<QString>& phase)
{
    QString label = QStringLiteral("测试中");
    if (phase == u"ping") label = QStringLiteral("测试延迟");
    else if (phase == u"download") label = QStringLiteral("测试下载速度");
    else if (phase == u"upload") label = QStringLiteral("测试上传速度");
    return QString::number(qint64(std::trunc(progress * 100))) + QStringLiteral("% - ") + label;
}

double chartMaximum(const std::vector<SpeedDataPoint>& points)
{
    double top = 100;
    for (const SpeedDataPoint& p : points) top = std::max({top, p.downloadSpeed, p.uploadSpeed});
    return std::ceil(top / 50.0) * 50.0;
}

ChartAxis chartAxis(double maximum)
{
    if (!(maximum > 0) || !std::isfinite(maximum)) maximum = 100;
    constexpr int kMostSteps = 5;
    // The smallest round step that reaches the maximum within five steps: the next smaller one
    // (at most 2.5 times smaller) would need more than five, so this one needs at least three.
    double power = std::pow(10.0, std::floor(std::log10(maximum / kMostSteps)));
    for (;;) {
        for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
            const double step = factor * power;
            const double steps = std::ceil(maximum / step - 1e-9);
            if (steps <= kMostSteps) return {step, steps * step};
        }
        power *= 10;
    }
}

double gaugeFill(double mbps)
{
    if (!(mbps > 0)) return 0;
    return std::min(1.0, mbps / 200.0);
}

QVariantMap chartModel(const std::vector<SpeedDataPoint>& points, double windowSeconds)
{
    QVariantList down;
    QVariantList up;
    double last = 0;
    if (!points.empty()) {
        const qint64 first = points.front().timestamp.toMSecsSinceEpoch();
        for (const SpeedDataPoint& p : points) {
            const double x = double(p.timestamp.toMSecsSinceEpoch() - first) / 1000.0 + windowSeconds;
            last = std::max(last, x);
            down.append(point(x, p.downloadSpeed));
            up.append(point(x, p.uploadSpeed));
        }
    }
    // The axis spans the whole run: a full run's two phases, or longer when the run took longer.
    const double xMax = std::max(8.0, std::ceil(last));
    const double step = xMax <= 10 ? 1 : std::ceil(xMax / 10.0);
    QVariantList xLabels;
    for (double s = 0; s <= xMax + 1e-9; s += step)
        xLabels.append(QVariantMap{{QStringLiteral("value"), s}, {QStringLiteral("text"), QString::number(s) + u's'}});
    // Four to six labels whatever the speeds: a fast link's 1,200 Mbps in steps of 50 would
    // stack some twenty-five of them in the chart's height.
    const ChartAxis axis = chartAxis(chartMaximum(points));
    const double yMax = axis.top;
    QVariantList yLabels;
    for (int i = 0; i * axis.step <= yMax + 1e-9; ++i)
        yLabels.append(QVariantMap{{QStringLiteral("value"), i * axis.step},
                                   {QStringLiteral("text"), QString::number(i * axis.step)}});
    return {{QStringLiteral("empty"), points.empty()},
            {QStringLiteral("download"), down},
            {QStringLiteral("upload"), up},
            {QStringLiteral("xMax"), xMax},
            {QStringLiteral("yMax"), yMax},
            {QStringLiteral("xLabels"), xLabels},
            {QStringLiteral("yLabels"), yLabels}};
}

SpeedTestPageController::SpeedTestPageController(QObject* parent) : QObject(parent)
{ }

SpeedTestPageController::~SpeedTestPageController() = default;

void SpeedTestPageController::setContainer(di::Container* container)
{
    m_container = container;
    attach();
}

void SpeedTestPageController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    attach();
}

void SpeedTestPageController::attach()
{
    if (!m_container || m_service) return;
    try {
        m_service = m_container->read(speedTestServiceProvider);
    } catch (const std::exception& e) {
        logging::Logger::named("speed_test")
            .warning(QStringLiteral("speed test unavailable: ") + QString::fromUtf8(e.what()));
        return;
    }
    m_subscription = m_service->speedStream()->listen([this](const engine::Stream<SpeedDataPoint>::Event& event) {
        if (!event) return;
        m_samples.push_back(*event);
        emit changed();
    });
}

QVariantList SpeedTestPageController::types() const
{
    return speedTestTypeChips();
}

QVariantList speedTestTypeChips()
{
    QVariantList out;
    for (SpeedTestType t : allSpeedTestTypes())
        out.append(QVariantMap{{QStringLiteral("value"), int(t)},
                               {QStringLiteral("label"), label(t)},
                               {QStringLiteral("icon"), iconName(t)}});
    return out;
}

SpeedTestPageController::View SpeedTestPageController::view() const
{
    return std::visit(
        [](const auto& s) -> View {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, SpeedTestIdle>) return View::Idle;
            else if constexpr (std::is_same_v<S, SpeedTestPreparing>) return View::Preparing;
            else if constexpr (std::is_same_v<S, SpeedTestTesting>) return View::Testing;
            else if constexpr (std::is_same_v<S, SpeedTestCompleted>) return View::Completed;
            else return View::Error;
        },
        m_state);
}

double SpeedTestPageController::progress() const
{
    const auto* t = std::get_if<SpeedTestTesting>(&m_state);
    return t ? t->progress : 0;
}

QString SpeedTestPageController::progressTextValue() const
{
    const auto* t = std::get_if<SpeedTestTesting>(&m_state);
    return t ? progressText(t->progress, t->currentPhase) : QString();
}

double SpeedTestPageController::downloadSpeed() const
{
    return m_samples.empty() ? 0 : m_samples.back().downloadSpeed;
}

double SpeedTestPageController::uploadSpeed() const
{
    return m_samples.empty() ? 0 : m_samples.back().uploadSpeed;
}

QVariantMap SpeedTestPageController::result() const
{
    const auto* c = std::get_if<SpeedTestCompleted>(&m_state);
    if (!c) return {};
    const SpeedTestResult& r = c->result;
    return {{QStringLiteral("download"), QString::number(r.downloadSpeed, 'f', 1) + QStringLiteral(" Mbps")},
            {QStringLiteral("upload"), QString::number(r.uploadSpeed, 'f', 1) + QStringLiteral(" Mbps")},
            {QStringLiteral("ping"), QString::number(r.ping) + QStringLiteral(" ms")},
            {QStringLiteral("serverName"), r.serverName},
            {QStringLiteral("serverLocation"), r.serverLocation},
            {QStringLiteral("jitter"), QString::number(r.jitter, 'f', 2) + QStringLiteral(" ms")},
            {QStringLiteral("packetLoss"), QString::number(r.packetLoss, 'f', 2) + u'%'},
            {QStringLiteral("duration"), QString::number(r.duration) + QStringLiteral(" 秒")},
            {QStringLiteral("testUrl"), r.testUrl.value_or(QString())}};
}

QString SpeedTestPageController::errorMessage() const
{
    const auto* e = std::get_if<SpeedTestError>(&m_state);
    return e ? e->message : QString();
}

void SpeedTestPageController::selectType(int value)
{
    if (value < 0 || value >= int(allSpeedTestTypes().size()) || value == int(m_selected)) return;
    // A run under way measures the type it started with: the chips stay locked until it ends,
    // so what the page shows and what the history files it under are that type.
    if (choicesLocked()) return;
    m_selected = SpeedTestType(value);
    // A finished run's result belongs to the type it ran with: under another chip the page
    // offers a new start instead.
    if (std::holds_alternative<SpeedTestCompleted>(m_state) || std::holds_alternative<SpeedTestError>(m_state)) {
        m_samples.clear();
        m_state = SpeedTestIdle{};
    }
    emit changed();
}

bool SpeedTestPageController::choicesLocked() const
{
    return std::holds_alternative<SpeedTestPreparing>(m_state) || std::holds_alternative<SpeedTestTesting>(m_state);
}

void SpeedTestPageController::setState(SpeedTestState state)
{
    if (state == m_state) return;
    m_state = std::move(state);
    emit changed();
}

void SpeedTestPageController::start()
{
    // Asked first: every click carries its gesture on, also one that finds no start to make.
    auto ticket = m_runGate.enter(clockOf(m_container));
    if (!ticket || !std::holds_alternative<SpeedTestIdle>(m_state)) return;
    begin(std::move(ticket));
}

void SpeedTestPageController::begin(widgets::ActionGate::Ticket ticket)
{
    if (!m_service) {
        setState(SpeedTestError{QStringLiteral("测速服务不可用")});
        return;
    }
    m_samples.clear();
    setState(SpeedTestPreparing{});
    QPointer<SpeedTestPageController> page(this);
    auto set = [page](SpeedTestState s) {
        if (page) page->setState(std::move(s));
    };
    widgets::ActionGate::holdDuring(std::move(ticket),
                                    runStart(page, m_service, m_selected, &clockOf(m_container), std::move(set)));
}

void SpeedTestPageController::retry()
{
    auto ticket = m_runGate.enter(clockOf(m_container));
    const bool failed = std::holds_alternative<SpeedTestError>(m_state);
    if (!ticket || (!failed && !std::holds_alternative<SpeedTestCompleted>(m_state))) return;
    // Back through the start, as before any run, and on into a new run of the selected type:
    // the button says test again, so the user asked for a test, not for the start button.
    m_samples.clear();
    setState(SpeedTestIdle{});
    begin(std::move(ticket));
}

} // namespace tavrel::speed_test
