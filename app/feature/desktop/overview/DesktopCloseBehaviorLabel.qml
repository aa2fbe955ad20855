import QtQuick
import Tavrel.App

// The stored close behaviour as a small pill: "退出应用" or "收起到系统托盘", on one line.
Rectangle {
    id: pill

    readonly property bool dark: Theme.dark
    readonly property color divider: Theme.components.dividerColor

    implicitWidth: label.width + 18
    implicitHeight: label.implicitHeight + 10
    radius: height / 2
    color: dark ? Qt.rgba(Theme.colors.surface.r, Theme.colors.surface.g, Theme.colors.surface.b, 0.55) : Theme.palette.optionFill
    border.width: 1
    border.color: dark ? Qt.rgba(divider.r, divider.g, divider.b, 0.45) : Theme.palette.slate200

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
        color: Theme.palette.mutedInk
    }
}
