#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app/core/widgets/action_gate.h"
#include "app/feature/speed_test/model/speed_test_models.h"
#include "base/async/stream.h"
#include "base/di/container.h"

namespace tavrel::speed_test {

class SpeedTestService;

/// The type chips of both speed test pages: {value, label, icon}, in selector order.
QVariantList speedTestTypeChips();
/// "45% - 测试下载速度": the progress cut to a whole percent and the phase's label.
QString progressText(double progress, const std::optional<QString>& phase);
/// The chart's top: 100, raised to the largest speed, up to a multiple of 50.
double chartMaximum(const std::vector<SpeedDataPoint>& points);
/// The speed axis: labels every `step` from 0 to `top`, four to six of them, `top` at or above
/// `maximum` (a round step: 1, 2, 2.5 or 5 times a power of ten).
struct ChartAxis {
    double step = 0;
    double top = 0;
};
ChartAxis chartAxis(double maximum);
/// The gauge's fill for `mbps` on its 200 Mbps scale, from 0 to 1.
double gaugeFill(double mbps);
/// The live chart of a run: both series placed at the seconds their windows ended since the
/// run's first window began, an axis as long as the run, labels in true seconds.
QVariantMap chartModel(const std::vector<SpeedDataPoint>& points, double windowSeconds = 0.2);

/// What the speed test page decides: the selected type, the state, the samples and every text
/// it shows. The page going ends a run that is under way, and a start still preparing starts
/// nothing.
class SpeedTestPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The type chips: {value, label, icon}.
    Q_PROPERTY(QVariantList types READ types CONSTANT)
    /// The selected type's value.
    Q_PROPERTY(int selectedType READ selectedType NOTIFY changed)
    /// A run is under way: the type chips take no tap until it has ended.
    Q_PROPERTY(bool choicesLocked READ choicesLocked NOTIFY changed)
    /// The test\'s phase, as the page shows it.
    Q_PROPERTY(View view READ view NOTIFY changed)
    /// The testing state's progress (0 to 1) and its text.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressTextValue NOTIFY changed)
    /// The last sample's speeds, and the gauges' fills.
    Q_PROPERTY(double downloadSpeed READ downloadSpeed NOTIFY changed)
    Q_PROPERTY(double uploadSpeed READ uploadSpeed NOTIFY changed)
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY changed)
    Q_PROPERTY(QString uploadText READ uploadText NOTIFY changed)
    Q_PROPERTY(double downloadFill READ downloadFill NOTIFY changed)
    Q_PROPERTY(double uploadFill READ uploadFill NOTIFY changed)
    /// The samples of the current run so far.
    Q_PROPERTY(int sampleCount READ sampleCount NOTIFY changed)
    /// See chartModel.
    Q_PROPERTY(QVariantMap chart READ chart NOTIFY changed)
    /// The completed run's texts: download, upload, ping, serverName, serverLocation, jitter,
    /// packetLoss, duration, testUrl (empty when none).
    Q_PROPERTY(QVariantMap result READ result NOTIFY changed)
    /// The error state's message.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
public:
    /// The page's phase: before a test, preparing, measuring, done, or failed.
    enum class View { Idle, Preparing, Testing, Completed, Error };
    Q_ENUM(View)

    explicit SpeedTestPageController(QObject* parent = nullptr);
    ~SpeedTestPageController() override;

    QVariantList types() const;
    int selectedType() const { return int(m_selected); }
    bool choicesLocked() const;
    View view() const;
    double progress() const;
    QString progressTextValue() const;
    double downloadSpeed() const;
    double uploadSpeed() const;
    QString downloadText() const { return QString::number(downloadSpeed(), 'f', 1); }
    QString uploadText() const { return QString::number(uploadSpeed(), 'f', 1); }
    double downloadFill() const { return gaugeFill(downloadSpeed()); }
    double uploadFill() const { return gaugeFill(uploadSpeed()); }
    int sampleCount() const { return int(m_samples.size()); }
    QVariantMap chart() const { return chartModel(m_samples); }
    QVariantMap result() const;
    QString errorMessage() const;

    const SpeedTestState& state() const { return m_state; }
    const std::vector<SpeedDataPoint>& samples() const { return m_samples; }

    /// Tapping a chip; after a finished or failed run another type brings back the start.
    Q_INVOKABLE void selectType(int value);
    /// "开始测速": one run per click.
    Q_INVOKABLE void start();
    /// "重新测试": after a finished or failed run, back to the start and a new run of the
    /// selected type at once, as "开始测速" starts it.
    Q_INVOKABLE void retry();

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;

signals:
    void changed();

private:
    void attach();
    void setState(SpeedTestState state);
    /// Runs the start sequence from idle, holding `ticket` until the run has ended.
    void begin(widgets::ActionGate::Ticket ticket);

    QPointer<di::Container> m_container;
    std::shared_ptr<SpeedTestService> m_service;
    engine::StreamSubscription m_subscription;
    SpeedTestType m_selected = SpeedTestType::comprehensive;
    SpeedTestState m_state = SpeedTestIdle{};
    std::vector<SpeedDataPoint> m_samples;
    /// "开始测速" and "重新测试": one run per click, and none while one runs.
    widgets::ActionGate m_runGate;
};

} // namespace tavrel::speed_test
