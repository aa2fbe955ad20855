#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/feature/server_list/model/server_list_models.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::server_list {

/// The connection detail page of a demonstration connection. Its timer counts from the moment
/// the connection was made; speeds and traffic stay at zero (nothing flows), the facts it does
/// not know read "—", and the DNS row is the user's remote DNS choice.
class ConnectionDetailController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The page's arguments.
    Q_PROPERTY(QString serverName READ serverName WRITE setServerName NOTIFY changed)
    Q_PROPERTY(QString location READ location WRITE setLocation NOTIFY changed)
    Q_PROPERTY(QString countryCode READ countryCode WRITE setCountryCode NOTIFY changed)
    Q_PROPERTY(int ping READ ping WRITE setPing NOTIFY changed)
    Q_PROPERTY(int load READ load WRITE setLoad NOTIFY changed)
    /// "HH:MM:SS" since the connection was made.
    Q_PROPERTY(QString elapsed READ elapsed NOTIFY elapsedChanged)
    /// The palette role that writes the delay, by its band.
    Q_PROPERTY(QString pingInk READ pingInk NOTIFY changed)
    /// The live speeds and the traffic, as the page shows them.
    Q_PROPERTY(QString uploadSpeed READ idleSpeed CONSTANT)
    Q_PROPERTY(QString downloadSpeed READ idleSpeed CONSTANT)
    Q_PROPERTY(QString uploaded READ idleTraffic CONSTANT)
    Q_PROPERTY(QString downloaded READ idleTraffic CONSTANT)
    /// The "连接信息" rows: [{label, value}].
    Q_PROPERTY(QVariantList facts READ facts NOTIFY changed)
public:
    static constexpr Millis kTick{1000};

    explicit ConnectionDetailController(QObject* parent = nullptr);
    ~ConnectionDetailController() override;

    QString serverName() const { return m_info.serverName; }
    void setServerName(const QString& v) { assign(m_info.serverName, v); }
    QString location() const { return m_info.location; }
    void setLocation(const QString& v) { assign(m_info.location, v); }
    QString countryCode() const { return m_info.countryCode; }
    void setCountryCode(const QString& v) { assign(m_info.countryCode, v); }
    int ping() const { return m_info.ping; }
    void setPing(int v) { assign(m_info.ping, v); }
    int load() const { return m_info.load; }
    void setLoad(int v) { assign(m_info.load, v); }
    QString elapsed() const { return m_elapsed; }
    QString pingInk() const { return bandInk(latencyBand(m_info.ping)); }
    QString idleSpeed() const { return QString::fromLatin1(kIdleSpeed); }
    QString idleTraffic() const { return QString::fromLatin1(kIdleTraffic); }
    QVariantList facts() const;

    /// The text "分享" copies.
    QString shareText() const;
    /// "分享": copies the facts shown; `shared(true)` only when the clipboard took them.
    Q_INVOKABLE void share();
    /// "断开": the demonstration connection ends.
    Q_INVOKABLE void disconnectServer();

    void classBegin() override { }
    void componentComplete() override;
    /// For tests without QML.
    void attach(di::Container* container);

signals:
    void changed();
    void elapsedChanged();
    /// The share's outcome.
    void shared(bool copied);

private:
    template <class T>
    void assign(T& field, const T& value)
    {
        if (field == value) return;
        field = value;
        emit changed();
    }
    QCoro::Task<> copy(QString text);
    void tick();
    void scheduleTick();
    std::vector<ConnectionFact> currentFacts() const;

    QPointer<di::Container> m_container;
    Clock* m_clock = nullptr;
    di::Subscription m_connection;
    di::Subscription m_dns;
    ServerConnectionInfo m_info;
    WallTime m_since{};
    QString m_elapsed = QStringLiteral("00:00:00");
    std::unique_ptr<TimerHandle> m_timer;
};

} // namespace tavrel::server_list
