#include "network_diagnostics_controller.h"

#include "app/core/qml/qml_scope.h"
#include "app/core/toast/toast.h"
#include "app/feature/speed_test/data/speed_test_service.h"
#include "base/time/container_clock.h"

namespace tavrel::speed_test {

namespace {

QString withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color.name(QColor::HexArgb);
}

QVariantMap card(const QString& title, const QString& icon, const QString& value, const std::optional<Rating>& rating)
{
    const QColor color = rating ? rating->color : QColor(0x9E, 0x9E, 0x9E);
    return {
        {QStringLiteral("title"), title},
        {QStringLiteral("border"), withAlpha(color, 0.3)},
        {QStringLiteral("tint"), withAlpha(color, 0.12)},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("value"), value},
        {QStringLiteral("word"), rating ? rating->word : QString()},
        {QStringLiteral("color"), rating ? rating->color.name() : QStringLiteral("#9E9E9E")},
        {QStringLiteral("explanation"), rating ? rating->explanation : QStringLiteral("没有探测连接成功，无法测量")}};
}

} // namespace

class DiagnosticsRunAccess {
public:
    static QCoro::Task<> run(QPointer<NetworkDiagnosticsController> page, std::shared_ptr<SpeedTestService> service,
                             QString text, widgets::ActionGate::Ticket ticket)
    {
        const auto outcome = co_await service->runDiagnostics(text, text);
        if (!page) co_return;
        // A failed run shows no figures: those of the host before would read as this host's.
        if (outcome) page->m_result = *outcome;
        else page->m_result.reset();
        page->m_failure = outcome ? QString() : QStringLiteral("诊断失败: ") + outcome.error();
        // Ending the run tells the page.
        ticket.release();
    }
};

QVariantList diagnosticsCards(const NetworkDiagnostics& d)
{
    const bool measured = d.packetLoss < 100;
    const std::optional<Rating> latency = measured ? std::optional(latencyRating(d.ping)) : std::nullopt;
    const std::optional<Rating> jitter = measured ? std::optional(jitterRating(d.jitter)) : std::nullopt;
    return {card(QStringLiteral("网络延迟 (Ping)"), QStringLiteral("speed"),
                 measured ? QString::number(d.ping) + QStringLiteral(" ms") : QStringLiteral("-"), latency),
            card(QStringLiteral("网络抖动 (Jitter)"), QStringLiteral("equalizer"),
                 measured ? QString::number(d.jitter, 'f', 2) + QStringLiteral(" ms") : QStringLiteral("-"), jitter),
            card(QStringLiteral("丢包率"), QStringLiteral("signal_off"), QString::number(d.packetLoss, 'f', 2) + u'%',
                 packetLossRating(d.packetLoss))};
}

QVariantList diagnosticsDetails(const NetworkDiagnostics& d)
{
    auto row = [](const QString& l, const QString& v) {
        return QVariantMap{{QStringLiteral("label"), l}, {QStringLiteral("value"), v}};
    };
    return {row(QStringLiteral("服务器"), d.serverName), row(QStringLiteral("IP地址"), d.serverIp),
            row(QStringLiteral("测试包数"), QString::number(d.testCount)),
            row(QStringLiteral("测试时间"), diagnosticsTimeText(d.timestamp))};
}

void NetworkDiagnosticsController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
}

void NetworkDiagnosticsController::setServer(const QString& text)
{
    if (text == m_server) return;
    m_server = text;
    emit changed();
}

void NetworkDiagnosticsController::start()
{
    auto ticket = m_runGate.enter(clockOf(m_container));
    if (!ticket) return;
    const QString text = m_server.trimmed();
    // Blanks name no server: refused like an empty field.
    if (text.isEmpty()) {
        Toast::error(QStringLiteral("请输入服务器地址"), Millis(4000));
        return;
    }
    std::shared_ptr<SpeedTestService> service;
    try {
        if (m_container) service = m_container->read(speedTestServiceProvider);
    } catch (const std::exception& e) {
        m_result.reset();
        m_failure = QStringLiteral("诊断失败: ") + QString::fromUtf8(e.what());
        emit changed();
        return;
    }
    if (!service) return;
    // The cards of the host before would read as this host's while the run goes on.
    m_result.reset();
    m_failure.clear();
    emit changed();
    DiagnosticsRunAccess::run(QPointer<NetworkDiagnosticsController>(this), service, text, std::move(ticket));
}

} // namespace tavrel::speed_test
