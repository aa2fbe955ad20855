#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "base/di/container.h"
#include "app/core/router/router.h"

namespace tavrel {

/// The root application's logic (App.qml, AppA.qml): keeps the face's router alive and hands
/// it to the view and to `Navigator`, and applies the chosen language live.
class AppShell : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// Which face runs; set once, before the shell is complete.
    Q_PROPERTY(Face face READ face WRITE setFace NOTIFY faceChanged)
    /// The face's router.
    Q_PROPERTY(tavrel::Router* router READ router NOTIFY routerChanged)
    /// The language on screen, "zh" or "en".
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageCodeChanged)
public:
    enum class Face { B, A };
    Q_ENUM(Face)

    explicit AppShell(QObject* parent = nullptr) : QObject(parent) { }

    Face face() const { return m_face; }
    void setFace(Face face);
    Router* router() const { return m_router.get(); }
    QString languageCode() const { return m_languageCode; }

    void classBegin() override { }
    void componentComplete() override;

signals:
    void faceChanged();
    void routerChanged();
    void languageCodeChanged();

private:
    void takeRouter(std::shared_ptr<Router> router);
    void applyLocale();

    Face m_face = Face::B;
    QPointer<di::Container> m_container;
    std::shared_ptr<Router> m_router;
    di::Subscription m_routerSubscription;
    di::Subscription m_localeSubscription;
    QString m_languageCode;
};

} // namespace tavrel
