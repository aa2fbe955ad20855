#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "base/di/container.h"
#include "app/core/session/user_display_data.h"
#include "app/core/widgets/action_gate.h"

namespace tavrel {

/// The current user's display record, recomputed whenever the current-user state changes.
class UserDisplayInfo : public di::Notifier<UserDisplayData> {
public:
    using di::Notifier<UserDisplayData>::Notifier;
};

/// Released when nobody watches it.
extern const di::NotifierProvider<UserDisplayInfo> userDisplayInfoProvider;

/// The display record for pages: `user.name`, `user.membershipText`, `user.isGuest`, ….
class UserDisplayModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The fields of the display record under their own names.
    Q_PROPERTY(QVariantMap user READ user NOTIFY userChanged)
public:
    explicit UserDisplayModel(QObject* parent = nullptr) : QObject(parent) { }
    QVariantMap user() const { return m_user; }

    /// Loads the current user from the service again, unless a load it started runs or the
    /// click is the rest of the last one's gesture.
    Q_INVOKABLE void refresh();

    void classBegin() override { }
    void componentComplete() override;

signals:
    void userChanged();

private:
    void update(const UserDisplayData& data);

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    widgets::ActionGate m_gate;
    QVariantMap m_user = UserDisplayData::fromState(AsyncValue<std::optional<UserInfo>>::loading()).toVariantMap();
};

} // namespace tavrel
