#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/core/widgets/action_gate.h"
#include "app/feature/server_recommendation/notifier/ai_server_recommendation_notifier.h"
#include "app/feature/server_recommendation/notifier/recommendation_connect.h"
#include "base/di/container.h"

namespace tavrel::recommendation {

/// What the recommendation page shows, worked out from the two recommendation holders; the page
/// only draws. Watching the holders keeps them alive while the page is open.
class AIOptimizationController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// Which body the page shows.
    Q_PROPERTY(View view READ view NOTIFY changed)
    /// The loading view's text for "loading" and "analyzing".
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY changed)
    /// The error state's message.
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    /// The selector: [{name, label, icon, selected}] in the selector's order.
    Q_PROPERTY(QVariantList scenarios READ scenarios NOTIFY changed)
    /// The selected scenario's description box: {title, description, icon}.
    Q_PROPERTY(QVariantMap selected READ selected NOTIFY changed)
    /// The cards, best first: {serverId, serverName, location, premium, score, ratingWord,
    /// ratingColour, reason, metrics: [{label, icon, value, colour}], tags, recommended, buttonLabel}.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    /// The card whose connect runs, or "".
    Q_PROPERTY(QString connectingId READ connectingId NOTIFY connectingChanged)
public:
    /// The page's body: nothing asked yet, loading, analysing, no recommendation, the
    /// recommendations, or the failure.
    enum class View { Initial, Loading, Analyzing, Empty, List, Error };
    Q_ENUM(View)

    explicit AIOptimizationController(QObject* parent = nullptr);
    ~AIOptimizationController() override;

    View view() const;
    QString loadingText() const;
    QString errorMessage() const;
    QVariantList scenarios() const;
    QVariantMap selected() const;
    QVariantList cards() const;
    QString connectingId() const { return m_connectingId; }

    /// A scenario card was tapped: the selector moves at once, a shown result is replaced (once
    /// per gesture).
    Q_INVOKABLE void chooseScenario(const QString& name);
    /// The refresh button and "重试": one request at a time, and one per gesture.
    Q_INVOKABLE void refresh();
    /// A card's connect button: connects to that line through the real connection and tells
    /// the user how it went (one attempt at a time, and one per gesture however fast it failed).
    Q_INVOKABLE void connectTo(const QString& serverId);

    void classBegin() override { }
    void componentComplete() override;
    /// For tests without QML: the same start as componentComplete on `container`.
    void attach(di::Container* container);

signals:
    void changed();
    void connectingChanged();
    /// A connect ended; the toast has been shown.
    void connectFinished(bool connected, const QString& message);

private:
    AIServerRecommendationState current() const;
    AIOptimizationScenario scenario() const;

    QPointer<di::Container> m_container;
    di::Subscription m_state;
    di::Subscription m_scenario;
    /// The card whose connect the connect gate lets run.
    QString m_connectingId;
    widgets::ActionGate m_connectGate;
    widgets::ActionGate m_refreshGate;
    widgets::ActionGate m_scenarioGate;
};

/// One recommendation as its card shows it.
QVariantMap cardOf(const AIServerRecommendation& recommendation);

} // namespace tavrel::recommendation
