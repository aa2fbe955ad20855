// The baseline for the start-up benchmark: the smallest Qt Quick window program, showing
// about what the client's first screen shows.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "vespral.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
Rectangle { color: "#FFF7F8FA"; Text { anchors.centerIn: parent; text: "Tavrel"; font.pixelSize: 28 } })",
                      QUrl());
    QQuickWindow window;
    window.setGeometry(10, 10, 400, 740);
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) return 1;
    root->setParentItem(window.contentItem());
    root->setSize(window.contentItem()->size());
    vespral::traceStartupOnFirstSwap(&window);
    window.show();
    return app.exec();
}
