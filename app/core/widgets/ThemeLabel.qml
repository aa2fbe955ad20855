import QtQuick
import Tavrel.App

// The current theme choice as a small pill: "浅色", "深色" or "跟随系统".
Rectangle {
    id: pill

    // 0 light, 1 dark, 2 system.
    property int mode: 2

    implicitWidth: label.implicitWidth + 18
    implicitHeight: label.implicitHeight + 10
    radius: height / 2
    color: Theme.palette.surfaceMuted
    border.width: 1
    border.color: Theme.palette.divider

    Text {
        id: label
        anchors.centerIn: parent
        text: pill.mode === 0 ? "浅色" : pill.mode === 1 ? "深色" : "跟随系统"
        font.pixelSize: 12
        font.weight: Font.Bold
        lineHeight: 1.0
        color: Theme.palette.textMuted
    }
}
