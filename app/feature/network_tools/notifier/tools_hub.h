#pragma once

#include <QObject>
#include <functional>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "base/di/container.h"

class QQmlEngine;
class QJSEngine;

namespace tavrel::tools {

/// One card of the tools hub and the screen it opens.
struct ToolsHubCard {
    QString title;
    QString subtitle; ///< empty on the mini cards
    QString icon; ///< our drawing of the tool ("assets/icons/ping.svg"), or short letters ("HTTP")
    QString accent; ///< #RRGGBB
    QString screen; ///< the QML page pushed above the shell
    bool mini = false;
    /// The tab the screen opens on (the WHOIS screen: 0 domain, 1 IP); -1 for a screen without tabs.
    int tab = -1;
};

/// The seven cards in the hub's order. Tools whose screens are not built yet open the
/// "即将推出" page under their own title, never a made-up result.
std::vector<ToolsHubCard> toolsHubCards();

/// The page a card opens: the screen's file when it exists in the module, else the placeholder.
QString toolsHubPageOf(const ToolsHubCard& card, const std::function<bool(const QString&)>& pageExists);

/// What the hub page shows: its title and its cards.
class ToolsHub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The application's name once known, else "Velmora网络工具".
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    /// [{title, subtitle, icon, accent, tint, page, mini, tab}] in the hub's order.
    Q_PROPERTY(QVariantList cards READ cards CONSTANT)
    /// The three cards of "核心功能" and the four of "更多工具".
    Q_PROPERTY(QVariantList mainCards READ mainCards CONSTANT)
    Q_PROPERTY(QVariantList miniCards READ miniCards CONSTANT)
public:
    explicit ToolsHub(di::Container* container, QObject* parent = nullptr);
    static ToolsHub* create(QQmlEngine* qml, QJSEngine* js);

    QString title() const { return m_title; }
    QVariantList cards() const;
    QVariantList mainCards() const { return section(false); }
    QVariantList miniCards() const { return section(true); }

signals:
    void titleChanged();

private:
    void updateTitle();
    QVariantList section(bool mini) const;
    QPointer<di::Container> m_container;
    di::Subscription m_appInfo;
    QString m_title;
};

} // namespace tavrel::tools
