pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The bottom sheet in which the user picks light, dark or system appearance. show() opens
// it with the mode on screen; a tap on an option closes it and stores a different choice;
// a tap outside or a downward drag closes it without a change.
BottomSheet {
    id: sheet

    readonly property bool dark: Theme.dark
    readonly property color highest: Theme.colors.surfaceContainerHighest ? Theme.colors.surfaceContainerHighest : Theme.colors.surface
    readonly property color divider: Theme.components.dividerColor
    // The sheet's palette.
    readonly property color sheetFill: dark ? Theme.colors.surface : "white"
    readonly property color selectedFill: dark ? highest : "white"
    readonly property color optionFill: dark ? Qt.rgba(highest.r, highest.g, highest.b, 0.55) : Theme.palette.optionFill
    readonly property color borderColor: dark ? Qt.rgba(divider.r, divider.g, divider.b, 0.45) : Theme.palette.slate200
    readonly property color strongBorder: dark ? Qt.rgba(divider.r, divider.g, divider.b, 0.82) : Theme.palette.slate300
    readonly property color titleText: dark ? Theme.text.titleLarge.color : Theme.palette.gray900
    readonly property color secondaryText: dark ? Theme.text.bodySmall.color : Theme.palette.slate500
    readonly property color iconColor: dark ? Theme.palette.slate300 : Theme.palette.slate400
    readonly property color selectedShadow: dark ? Qt.rgba(0, 0, 0, 0.2) : Qt.rgba(0.059, 0.090, 0.165, 0x12 / 255)

    function show() {
        controller.refresh()
        sheet.opened = true
    }

    fill: sheet.sheetFill
    topLineColor: sheet.borderColor
    // Black at 0.28 (dark) or 0.10 (light), offset (0, -10), blur 30.
    shadowColor: Qt.rgba(0, 0, 0, Theme.dark ? 0.28 : 0.10)
    shadowOffsetY: -10
    shadowBlur: 30
    handleColor: sheet.strongBorder

    ThemeSheetController {
        id: controller
    }

    Text {
        text: "主题模式"
        font.pixelSize: 18
        font.weight: Font.ExtraBold
        lineHeight: 1.2
        color: sheet.titleText
    }
    Item { width: 1; height: 6 }
    Text {
        text: "选择适合当前环境的显示方式"
        font.pixelSize: 12
        lineHeight: 1.4
        color: sheet.secondaryText
    }
    Item { width: 1; height: 16 }

    Column {
        width: parent.width
        spacing: 10
        Repeater {
            model: [
                { mode: 0, label: "浅色模式", description: "白色界面，适合日间使用", icon: "light-mode" },
                { mode: 1, label: "深色模式", description: "深色界面，降低夜间眩光", icon: "dark-mode" },
                { mode: 2, label: "跟随系统", description: "自动匹配系统外观设置", icon: "brightness-auto" }
            ]
            delegate: Rectangle {
                id: option
                required property var modelData
                readonly property bool selected: modelData.mode === controller.currentMode

                width: parent ? parent.width : 0
                height: 66
                radius: 14
                color: selected ? sheet.selectedFill : sheet.optionFill
                border.width: 1
                border.color: selected ? sheet.strongBorder : sheet.borderColor
                Behavior on border.color {
                    ColorAnimation { duration: 180 }
                }

                // Only the selected option: offset (0, 8), blur 18, fading in 180 ms.
                SoftShadow {
                    target: option
                    color: sheet.selectedShadow
                    offsetY: 8
                    blur: 18
                    opacity: option.selected ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation { duration: 180 }
                    }
                }

                Rectangle {
                    id: preview
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 42
                    height: 42
                    radius: 13
                    color: option.modelData.mode === 1 ? Theme.palette.sheetDark : "white"
                    border.width: 1
                    border.color: sheet.borderColor
                    Rectangle {
                        x: 8; y: 10; width: 26; height: 5; radius: 3
                        color: option.modelData.mode === 1 ? Theme.palette.slate600 : Theme.palette.slate200
                    }
                    Rectangle {
                        x: 8; y: 19; width: 14; height: 5; radius: 3; opacity: 0.72
                        color: option.modelData.mode === 1 ? Theme.palette.slate600 : Theme.palette.slate200
                    }
                    AppSvgIcon {
                        anchors.centerIn: parent
                        assetName: "assets/icons/" + option.modelData.icon + ".svg"
                        size: 17
                        color: option.modelData.mode === 1 ? Theme.palette.slate200 : sheet.iconColor
                    }
                }
                Column {
                    anchors.left: preview.right
                    anchors.leftMargin: 12
                    anchors.right: check.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        width: parent.width
                        text: option.modelData.label
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.weight: option.selected ? Font.ExtraBold : Font.Bold
                        color: sheet.titleText
                    }
                    Text {
                        width: parent.width
                        text: option.modelData.description
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: sheet.secondaryText
                    }
                }
                Rectangle {
                    id: check
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    radius: 11
                    color: option.selected ? Theme.palette.sheetDark : "transparent"
                    border.width: 1
                    border.color: option.selected ? Theme.palette.sheetDark : sheet.strongBorder
                    Behavior on color {
                        ColorAnimation { duration: 180 }
                    }
                    AppSvgIcon {
                        anchors.centerIn: parent
                        visible: option.selected
                        assetName: "assets/icons/check.svg"
                        size: 15
                        color: "white"
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        sheet.close()
                        controller.select(option.modelData.mode)
                    }
                }
            }
        }
    }
}
