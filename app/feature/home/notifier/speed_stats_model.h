#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include "app/core/widgets/action_gate.h"
#include "base/di/container.h"
#include "app/feature/home/model/home_texts.h"
#include "base/async/stream.h"

namespace tavrel::home {

/// The live download and upload rates: follows the engine's statistics while it exists and
/// keeps the latest good sample (0 before the first one).
class SpeedStatsModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The download rate, e.g. "1.0 KB/s".
    Q_PROPERTY(QString downloadText READ downloadText NOTIFY changed)
    /// The upload rate.
    Q_PROPERTY(QString uploadText READ uploadText NOTIFY changed)
public:
    explicit SpeedStatsModel(QObject* parent = nullptr) : QObject(parent) { }

    QString downloadText() const { return formatSpeed(m_downlink); }
    QString uploadText() const { return formatSpeed(m_uplink); }
    /// Formats a rate for pages.
    Q_INVOKABLE static QString format(double bytesPerSecond) { return formatSpeed(qint64(bytesPerSecond)); }

    /// A sample of the engine (what the stream listener calls).
    void setRates(qint64 downlink, qint64 uplink);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void changed();

private:
    engine::StreamSubscription m_stats;
    qint64 m_downlink = 0;
    qint64 m_uplink = 0;
};

/// The delay tile: hidden without an active proxy, a placeholder while untested, "超时" (also
/// when no figure came in time), or the delay in ms; a tap starts a new test of the active group.
class DelayTileModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// What the tile shows (`DelayView::Kind` for the page).
    Q_PROPERTY(Kind kind READ kind NOTIFY changed)
    /// The tile shows (anything but hidden).
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    /// The figure, or "超时".
    Q_PROPERTY(QString text READ text NOTIFY changed)
    /// What a screen reader says.
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)
public:
    /// Hidden, the placeholder, "超时", or the delay.
    enum class Kind { Hidden, Testing, Timeout, Value };
    Q_ENUM(Kind)

    explicit DelayTileModel(QObject* parent = nullptr) : QObject(parent) { }

    Kind kind() const;
    bool shown() const { return m_view.kind != DelayView::Kind::hidden; }
    QString text() const { return m_view.text; }
    QString accessibleLabel() const { return m_view.accessibleLabel; }

    /// A tap: a delay test of the active item's group, one per gesture.
    Q_INVOKABLE void test();

    void classBegin() override { }
    void componentComplete() override;

signals:
    void changed();

private:
    void update();
    void setView(DelayView view);

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    AsyncValue<engine::ProxyItemEntity> m_active;
    /// Runs while the placeholder waits for a figure; `m_overdue` once it ran out.
    std::unique_ptr<TimerHandle> m_figureWait;
    bool m_overdue = false;
    DelayView m_view;
    /// Holds the rest of a tap's gesture: the engine's own spacing of tests is by time alone, so a
    /// double click that a busy program delivered late would test twice.
    widgets::ActionGate m_testGate;
};

} // namespace tavrel::home
