#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "base/di/container.h"
#include "app/core/session/user_display_data.h"

class QQmlEngine;
class QJSEngine;

namespace tavrel::home {

/// A tap on a membership card: group 50 opens the invitation campaign, 100 and 200 the
/// membership page on that group, any other the membership page alone.
void handleVipCardTap(di::Container& container, const MembershipDetails& membership);

/// The membership cards for pages: `VipCardActions.handleTap(membership)` and
/// `VipCardActions.style(groupId)`.
class VipCardActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit VipCardActions(di::Container* container, QObject* parent = nullptr)
        : QObject(parent), m_container(container)
    { }
    static VipCardActions* create(QQmlEngine* qml, QJSEngine* js);

    /// A card was tapped; `membership` holds at least `groupId`.
    Q_INVOKABLE void handleTap(const QVariantMap& membership);
    /// The card palette of a group's tier (name, gradientStart … cornerShade, highlightOpacity).
    Q_INVOKABLE static QVariantMap style(int groupId);

private:
    QPointer<di::Container> m_container;
};

} // namespace tavrel::home
