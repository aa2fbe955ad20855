#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "base/di/container.h"

namespace tavrel::security {

/// What the security overview on "/security" decides. Nothing in this client blocks hosts, so
/// the counts are 0 and the list of recent blocks is empty. The status card says protected only
/// while the switch is on and the VPN is connected; the switch itself changes the page's own
/// flag only, which starts on with every opening.
class SecurityScreenController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The protection switch.
    Q_PROPERTY(bool protectionOn READ protectionOn NOTIFY protectionOnChanged)
    /// Whether the connection is protected now: the switch on and the VPN connected.
    Q_PROPERTY(bool protectedNow READ protectedNow NOTIFY protectionOnChanged)
    /// The status card's title and text.
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY protectionOnChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY protectionOnChanged)
    /// Today's counts as maps (label, count, tone), in the order of the cards.
    Q_PROPERTY(QVariantList stats READ stats CONSTANT)
    /// The recent blocks as maps (host, category, tone, time); empty, as nothing is blocked.
    Q_PROPERTY(QVariantList recentBlocks READ recentBlocks CONSTANT)
    /// The line in place of the recent blocks when there are none.
    Q_PROPERTY(QString recentBlocksEmptyText READ recentBlocksEmptyText CONSTANT)
public:
    explicit SecurityScreenController(QObject* parent = nullptr) : QObject(parent) { }

    bool protectionOn() const { return m_on; }
    bool protectedNow() const { return m_on && m_vpnConnected; }
    QString statusTitle() const;
    QString statusText() const;
    QVariantList stats() const;
    QVariantList recentBlocks() const { return {}; }
    QString recentBlocksEmptyText() const { return QStringLiteral("暂无拦截记录"); }

    /// The switch was moved to `on`; answers the snack bar's text ("防护已启用" or "防护已关闭").
    Q_INVOKABLE QString setProtection(bool on);

    /// Follows the VPN connection of `container`.
    void attach(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;

signals:
    void protectionOnChanged();

private:
    void setVpnConnected(bool connected);

    bool m_on = true;
    bool m_vpnConnected = false;
    di::Subscription m_connection;
};

} // namespace tavrel::security
