#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "app/core/widgets/action_gate.h"
#include "base/di/container.h"
#include "app/feature/splash/data/splash_services.h"

namespace tavrel::splash {

/// The splash page's logic: runs the start sequence once the page is built, tells the page
/// when the no-network overlay shows, and gives it its title.
class SplashController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// Which face's splash flag the page clears.
    Q_PROPERTY(Face face READ face WRITE setFace NOTIFY faceChanged)
    /// True while the network is not usable: the no-network overlay shows.
    Q_PROPERTY(bool blocked READ blocked NOTIFY blockedChanged)
    /// The application's name once known, else "Velmora网络工具".
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
public:
    enum class Face { B, A };
    Q_ENUM(Face)

    explicit SplashController(QObject* parent = nullptr);

    Face face() const { return m_face; }
    void setFace(Face face);
    bool blocked() const { return m_blocked; }
    QString title() const { return m_title; }

    /// The overlay's "重试": checks the network again, once per click, and not while a check it
    /// started runs.
    Q_INVOKABLE void retry();
    /// The overlay's "去设置": nothing to open on this platform.
    Q_INVOKABLE void openSettings() { }

    void classBegin() override { }
    void componentComplete() override;

signals:
    void faceChanged();
    void blockedChanged();
    void titleChanged();

private:
    void start();
    void updateBlocked();
    void updateTitle();

    Face m_face = Face::B;
    bool m_blocked = false;
    QString m_title;
    QPointer<di::Container> m_container;
    std::shared_ptr<SplashGate> m_gate;
    di::Subscription m_appInfo;
    /// "重试": one re-check per click; the gate's watchers re-check on their own besides.
    widgets::ActionGate m_retryGate;
};

} // namespace tavrel::splash
