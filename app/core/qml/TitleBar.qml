import QtQuick

// The title bar of a web-view window, drawn in a process of its own (without the theme: the
// pages it frames are light).
Rectangle {
    property int windowId: 0
    property int extra: 0
    height: 32
    color: "white"
}
