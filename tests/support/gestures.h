#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QStyleHints>
#include <QTest>
#include <QWindow>

#include <algorithm>

namespace tavrel::test {

/// The window-system stamp of the last release clickGesture sent.
inline quint64& lastGestureStamp()
{
    static quint64 stamp = 0;
    return stamp;
}

/// Clicks `window` at `at` `clicks` times as one gesture of the window system: every press and
/// release is stamped a millisecond after the one before, as a user's fast clicks are, however
/// long the program takes over each (QTest stamps every click half a second after the last, a
/// gesture of its own). The next QTest event starts a gesture of its own again.
inline void clickGesture(QWindow* window, QPoint at, int clicks)
{
    const QPointF global = window->mapToGlobal(QPointF(at));
    for (int i = 0; i < clicks; ++i) {
        for (const bool down : {true, false}) {
            QTest::lastMouseTimestamp += 1;
            qt_handleMouseEvent(window, QPointF(at), global, down ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                                down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::NoModifier,
                                QTest::lastMouseTimestamp);
            QCoreApplication::processEvents();
        }
    }
    lastGestureStamp() = QTest::lastMouseTimestamp;
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

/// The clock sendStampedMouse stamps its events by.
inline const QElapsedTimer& stampClock()
{
    static const QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since;
}

/// The last press sendStampedMouse sent: where, when on its clock, and the double-click interval
/// the platform had then.
struct StampedPress {
    QPoint at;
    qint64 atMs = -1;
    int intervalMs = 0;
};
inline StampedPress& lastStampedPress()
{
    static StampedPress press;
    return press;
}

/// Whether a press at `at` made now would be, by the platform's rule, the next click of the last
/// press's gesture: as near as the double-click distance, and sooner than the double-click
/// interval (the shorter of the one then and the one now: a suite that lengthens it for a slow
/// double click joins no click made before). A test's single click is a gesture of its own, as a
/// user's next click is: two clicks on one spot a moment apart are a double click, and a dialog
/// the first opened rightly keeps the second from its buttons.
inline bool joinsLastPress(QPoint at)
{
    const StampedPress& last = lastStampedPress();
    if (last.atMs < 0) return false;
    const int interval = std::min(last.intervalMs, QGuiApplication::styleHints()->mouseDoubleClickInterval());
    return (at - last.at).manhattanLength() <= QGuiApplication::styleHints()->mouseDoubleClickDistance()
        && stampClock().elapsed() - last.atMs < interval;
}

/// A press or release of `button` at `at`, stamped as the window system stamps a user's: with
/// the time the test makes it (QTest stamps each click half a second after the last, so that
/// quick clicks of a test would never make one gesture by their stamps).
inline void sendStampedMouse(QWindow* window, QPoint at, bool down, Qt::MouseButton button = Qt::LeftButton)
{
    static int last = 0;
    last = std::max(last + 1, 1'000'000 + int(stampClock().elapsed()));
    if (down)
        lastStampedPress() = {at, stampClock().elapsed(), QGuiApplication::styleHints()->mouseDoubleClickInterval()};
    qt_handleMouseEvent(window, QPointF(at), window->mapToGlobal(QPointF(at)), down ? button : Qt::NoButton, button,
                        down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::NoModifier, ulong(last));
    // A QTest click after this one is a gesture of its own, as QTest makes each of its clicks.
    QTest::lastMouseTimestamp = std::max(QTest::lastMouseTimestamp, last + QTest::mouseDoubleClickInterval);
    QCoreApplication::processEvents();
}

/// Clicks `window` once at `at`, stamped `afterMs` after the last release of clickGesture, as a
/// user's next click made that long after, however soon or late the program takes it.
inline void clickStampedAfterGesture(QWindow* window, QPoint at, int afterMs)
{
    QTest::lastMouseTimestamp = int(lastGestureStamp()) + afterMs - 1;
    clickGesture(window, at, 1);
}

} // namespace tavrel::test
