#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTouchEvent>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "base/time/clock.h"

namespace tavrel::widgets {

class DialogClickShield;

/// The presses of one window (a mouse button's, or a touch's first finger) and the gestures its
/// surfaces keep: a surface keeps the rest of the
/// gesture that opened it and the rest of the one that closed it, so the second click of a double
/// click neither closes what the first opened (as a tap on its barrier) nor reaches what lay
/// beneath what the first closed. One lives with each window, not with any surface, so a hold
/// outlives the surface that began it however that surface went (hidden, unloaded, destroyed).
/// It filters the window's own events, ahead of every item and pointer handler of the scene.
class WindowGestureGuard : public QObject {
    Q_OBJECT
    /// True while the presses of a gesture are kept from the window.
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)
public:
    /// The guard of `window`, made on first use; it lives as long as the window.
    static WindowGestureGuard* of(QQuickWindow* window);

    bool holding() const { return m_holding; }
    /// Times the gestures on the clock of `context`'s container, unless it has one already.
    void use(QObject* context);

    /// `surface` is shown: the gesture going on (its press still down, or its last press within
    /// the gesture interval) is the one that opened it, and the rest of it reaches nothing.
    void opened(const void* surface);
    /// `surface` has gone: the gesture going on is the one that closed it, and the rest of it
    /// reaches nothing.
    void closed(const void* surface);
    /// A page has closed itself for the gesture going on (a choice that closes it): the rest of
    /// that gesture reaches nothing of what the page uncovered.
    void pageClosed();

signals:
    void holdingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowGestureGuard(QQuickWindow* window);
    Clock& clock() const;
    /// Holds the rest of the gesture going on, if one is.
    void holdGesture(bool opening);
    void setHolding(bool holding);
    /// Ends the hold once the gesture interval has passed since the last press.
    void scheduleEnd();
    /// Delivers a press, release or double click to the window (above the layers while a surface
    /// is up) as the gesture's own event; always true.
    bool deliver(QObject* watched, QEvent* event);
    /// While a surface is up, delivers `event` to the window with nothing beneath the surfaces
    /// taking part, and says so; false (deliver as usual) while none is.
    bool deliverAboveTheLayers(QObject* watched, QEvent* event);
    /// Judges a press (a mouse button's or a touch's first finger) made at `at`, stamped `stamp`
    /// by the window system (0: unstamped): true when it goes on to the window, false when it is
    /// the rest of a held gesture.
    bool press(quint64 stamp, QPointF at);
    /// A mouse button's release (`stillDown` while another button is down) or a touch's end.
    bool release(QObject* watched, QEvent* event, bool stillDown);
    bool touch(QObject* watched, QTouchEvent* event);

    QSet<const void*> m_up;
    bool m_delivering = false;
    QPointer<di::Container> m_container;
    bool m_holding = false;
    bool m_buttonDown = false;
    bool m_swallowRelease = false;
    /// The touch going on is the rest of a held gesture: none of its events goes anywhere.
    bool m_touchHeld = false;
    /// The last press was a touch: the mouse events made of it follow it and are no presses.
    bool m_touchFollowed = false;
    /// The gesture interval passed while a button was down: its release ends the hold.
    bool m_endOnRelease = false;
    std::optional<qint64> m_lastPressMs;
    /// The last press's own time, as the window system stamped it.
    std::optional<quint64> m_lastPressStamp;
    QPointF m_lastPressAt;
    /// The number of the gesture going on, counted across the program's windows.
    quint64 m_gesture = 0;
    /// When the program last finished delivering a press, release or double click.
    std::optional<qint64> m_lastDeliveredMs;
    /// The gesture going on was held: a later press of it, by its stamps, is held too, even when
    /// the program was too busy to take it within the interval (the hold's timer has run out).
    bool m_gestureHeld = false;
    std::unique_ptr<TimerHandle> m_end;
};

/// A surface's hold on its gestures, given to QML: the surface tells it when it opens and when it
/// closes (its going away while shown counts as closing), and the window's guard keeps the rest
/// of each gesture from the window.
class DialogClickShield : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Any item of the dialog's window.
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    /// True while presses are kept from the window.
    Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)
public:
    explicit DialogClickShield(QObject* parent = nullptr) : QObject(parent) { }
    ~DialogClickShield() override;

    QQuickItem* item() const { return m_item; }
    void setItem(QQuickItem* item);
    bool holding() const { return m_guard && m_guard->holding(); }

    /// The dialog is shown.
    Q_INVOKABLE void opened();
    /// The dialog has gone.
    Q_INVOKABLE void closed();
    /// The page the item lies on closes itself for the gesture going on.
    Q_INVOKABLE void pageClosed();

signals:
    void itemChanged();
    void holdingChanged();

private:
    void watch(QQuickWindow* window);

    QPointer<QQuickItem> m_item;
    QPointer<WindowGestureGuard> m_guard;
    bool m_shown = false;
};

} // namespace tavrel::widgets
