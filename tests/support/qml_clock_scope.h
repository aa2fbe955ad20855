#pragma once

#include <QQmlContext>
#include <QQmlEngine>

#include "app/core/qml/qml_scope.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::test {

/// A fake clock as the clock of a container, and a QML engine over that container, for the
/// QML elements a test makes itself: `adopt` places one in the engine as a page would have
/// made it, so it finds its container, and with it the clock, the way it does in the app.
/// Make the scope before the objects it adopts.
class QmlClockScope {
public:
    QmlClockScope() { qml::setContainer(&m_engine, &container); }

    template <class T>
    T& adopt(T& object)
    {
        QQmlEngine::setContextForObject(&object, m_engine.rootContext());
        return object;
    }

    FakeClock clock;
    di::Container container{std::vector<di::Override>{clockProvider.overrideWithValue(&clock)}};

private:
    QQmlEngine m_engine;
};

} // namespace tavrel::test
