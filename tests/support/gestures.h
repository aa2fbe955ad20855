#pragma once

#include <QCoreApplication>
#include <QPoint>
#include <QTest>
#include <QWindow>

namespace tavrel::test {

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
    QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

} // namespace tavrel::test
