#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "app/core/widgets/action_gate.h"
#include "base/di/container.h"

class QQmlEngine;
class QJSEngine;

namespace tavrel::version_update {

/// The version checks for pages: `VersionUpdates.status`, `VersionUpdates.dialogVisible`,
/// `VersionUpdates.manualCheck(drawerItem)`.
class VersionUpdates : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// The manual check's status: "idle", "checking", "latest", "available" or "error".
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    /// True while the update dialog is open.
    Q_PROPERTY(bool dialogVisible READ dialogVisible NOTIFY dialogVisibleChanged)
public:
    explicit VersionUpdates(di::Container& container, QObject* parent = nullptr);
    static VersionUpdates* create(QQmlEngine* qml, QJSEngine* js);

    QString status() const;
    bool dialogVisible() const;

    /// Starts the manual check for `contextItem` (the drawer); refused while a check runs or
    /// the dialog is open, as the version chip is then disabled.
    Q_INVOKABLE void manualCheck(QObject* contextItem);

signals:
    void statusChanged();
    void dialogVisibleChanged();

private:
    QPointer<di::Container> m_container;
    di::Subscription m_status;
    di::Subscription m_visible;
    /// The manual checks: one at a time, and one for each gesture (a check that failed at once
    /// shows its error, not "checking", by the second click of a double click).
    widgets::ActionGate m_manualGate;
};

} // namespace tavrel::version_update
