import QtQuick
import Tavrel.App

// The stored close behaviour as a small pill: "退出应用" or "收起到系统托盘", on one line.
Rectangle {
    id: pill

    implicitWidth: label.width + 18
    implicitHeight: label.implicitHeight + 10
    radius: height / 2
    color: Theme.palette.surfaceMuted
    border.width: 1
    border.color: Theme.palette.divider

    DesktopCloseBehaviorController {
        id: controller
    }

    Text {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, 150)
        text: I18n.texts[controller.titleKey] ?? ""
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: 12
        font.weight: Font.Bold
        color: Theme.palette.textMuted
    }
}
