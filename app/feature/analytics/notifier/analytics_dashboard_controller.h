#pragma once

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/core/widgets/action_gate.h"
#include "app/feature/analytics/model/analytics_charts.h"
#include "app/feature/analytics/model/analytics_models.h"
#include "base/di/container.h"

namespace tavrel::analytics {

/// What the dashboard shows, worked out from the three analytics holders; the page only draws.
/// On creation it loads the chosen range (reusing a fresh load), starts the auto refresh and
/// the live listening; on going away it stops both.
class AnalyticsDashboardController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// Which body the page shows.
    Q_PROPERTY(View view READ view NOTIFY changed)
    /// The error state's message.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    /// The menu: [{name, label, checked}] in menu order.
    Q_PROPERTY(QVariantList timeRanges READ timeRanges NOTIFY changed)
    /// The live card: {shown, download, upload, ping ("—" while none is measured)}.
    Q_PROPERTY(QVariant live READ liveVariant NOTIFY changed)
    /// The summary grid: [{label, value, icon}]; the average latency "—" where none was measured.
    Q_PROPERTY(QVariantList summary READ summary NOTIFY changed)
    /// The speed chart: {empty, download: [y 0..1], upload: [...], labels: [...], yLabels: [{text, at}]}.
    Q_PROPERTY(QVariant speedChart READ speedChartVariant NOTIFY changed)
    /// The latency chart: {empty, values: [y 0..1, or null where the test timed out], labels,
    /// yLabels}; empty where no sample measured a latency.
    Q_PROPERTY(QVariant pingChart READ pingChartVariant NOTIFY changed)
    /// The pie: {empty, downloadShare, uploadShare, downloadTitle, uploadTitle, centre}.
    Q_PROPERTY(QVariant pie READ pieVariant NOTIFY changed)
    /// The server bars: {empty (no line measured a speed), bars: [{measured, height 0..1, colour,
    /// label (the line's name), tip}]}.
    Q_PROPERTY(QVariant serverChart READ serverChartVariant NOTIFY changed)
    /// The room the line charts' labels have: their plot's width and height in pixels (0 until
    /// laid out) and the labels' font; the labels' count follows them.
    Q_PROPERTY(double plotWidth READ plotWidth WRITE setPlotWidth NOTIFY changed)
    Q_PROPERTY(double plotHeight READ plotHeight WRITE setPlotHeight NOTIFY changed)
    Q_PROPERTY(QFont labelFont READ labelFont WRITE setLabelFont NOTIFY changed)
    /// "最近测速记录" rows: [{colour, title, subtitle, amount}], newest first, at most five.
    Q_PROPERTY(QVariantList sessions READ sessions NOTIFY changed)
public:
    /// The page's body: loading, the figures, or the failure.
    enum class View { Loading, Loaded, Error };
    Q_ENUM(View)

    explicit AnalyticsDashboardController(QObject* parent = nullptr);
    ~AnalyticsDashboardController() override;

    View view() const;
    QString errorMessage() const;
    QVariantList timeRanges() const;
    QVariantMap live() const;
    QVariant liveVariant() const { return live(); }
    QVariantList summary() const;
    QVariantMap speedChart() const;
    QVariant speedChartVariant() const { return speedChart(); }
    QVariantMap pingChart() const;
    QVariant pingChartVariant() const { return pingChart(); }
    QVariantMap pie() const;
    QVariant pieVariant() const { return pie(); }
    QVariantMap serverChart() const;
    QVariant serverChartVariant() const { return serverChart(); }
    QVariantList sessions() const;
    double plotWidth() const { return m_plotWidth; }
    void setPlotWidth(double width);
    double plotHeight() const { return m_plotHeight; }
    void setPlotHeight(double height);
    QFont labelFont() const { return m_labelFont; }
    void setLabelFont(const QFont& font);

    /// A menu choice: sets the range and always reloads it; nothing while a choice loads or
    /// for a further click of the gesture that made it.
    Q_INVOKABLE void chooseRange(const QString& name);
    /// The refresh button, the pull and "重试": one load for each gesture, none while one runs.
    Q_INVOKABLE void refresh();

    void classBegin() override { }
    void componentComplete() override;
    /// For tests without QML: the same start as componentComplete on `container`.
    void attach(di::Container* container);

signals:
    void changed();

private:
    AnalyticsState current() const;
    QVariantList sampleLabels(const std::vector<NetworkStats>& samples) const;
    QVariantList valueLabels(const charts::Axis& axis, const QString& unit) const;

    double m_plotWidth = 0;
    double m_plotHeight = 0;
    QFont m_labelFont;

    QPointer<di::Container> m_container;
    di::Subscription m_state;
    di::Subscription m_range;
    di::Subscription m_live;
    widgets::ActionGate m_rangeGate;
    widgets::ActionGate m_refreshGate;
};

} // namespace tavrel::analytics
