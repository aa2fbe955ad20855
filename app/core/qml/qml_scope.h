#pragma once

#include <QJSEngine>
#include <QObject>

class QQmlEngine;

namespace tavrel::di {
class Container;
}

namespace tavrel::qml {

/// Registers the application's QML module (Tavrel.App) before any page loads; idempotent.
void registerTypes();

/// Makes `scope` the container that QML types created by `engine` read their providers from.
/// Start-up hands the root application's scope here before the root is created.
void setContainer(QQmlEngine* engine, di::Container* scope);

/// The container of `engine`, or null when none was set (a QML engine outside the app).
di::Container* containerOf(const QJSEngine* engine);
/// The container of the engine that created `object` (a QML-created object), or null.
di::Container* containerOf(const QObject* object);

/// Hands a container-owned object to QML without giving QML its ownership.
template <class T>
T* cppOwned(T* object)
{
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

} // namespace tavrel::qml
