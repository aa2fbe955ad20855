#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QWindow;

namespace tavrel::widgets {

/// Whether the window an object of a page lies in shows frames: shown, exposed and not
/// minimised. Attached to the animation (or any object of a page) as `WindowExposure.exposed`;
/// it follows the item the object belongs to into whatever window that item is in, and that
/// window through showing, hiding, exposure and minimising.
class WindowExposureAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    /// The window of the object's item shows frames.
    Q_PROPERTY(bool exposed READ exposed NOTIFY exposedChanged)
public:
    explicit WindowExposureAttached(QObject* attachee);

    bool exposed() const { return m_exposed; }

signals:
    void exposedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow(QWindow* window);
    void update();

    QPointer<QWindow> m_window;
    bool m_exposed = false;
};

/// Every endless animation binds its `running` to the attached `WindowExposure.exposed`
/// (`running: busy && WindowExposure.exposed`), so a hidden or minimised window costs no frame
/// and no animation timer, and on show each one starts again from what its state says.
class WindowExposure : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("WindowExposure is only attached: WindowExposure.exposed")
    QML_ATTACHED(tavrel::widgets::WindowExposureAttached)
public:
    static WindowExposureAttached* qmlAttachedProperties(QObject* object);

    /// Whether `window` shows frames: visible, exposed and not minimised. False without one.
    static bool showsFrames(const QWindow* window);
};

} // namespace tavrel::widgets
