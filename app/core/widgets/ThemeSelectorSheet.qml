pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The bottom sheet in which the user picks light, dark or system appearance. show() opens
// it with the mode on screen; a tap on an option closes it and stores a different choice;
// a tap outside or a downward drag closes it without a change.
BottomSheet {
    id: sheet

    // The sheet's palette.
    readonly property color sheetFill: Theme.palette.surface
    readonly property color selectedFill: Theme.palette.surfaceRaised
    readonly property color optionFill: Theme.palette.surfaceMuted
    readonly property color borderColor: Theme.palette.divider
    readonly property color strongBorder: Theme.palette.dividerStrong
    readonly property color titleText: Theme.palette.text
    readonly property color secondaryText: Theme.palette.textMuted
    readonly property color iconColor: Theme.palette.iconMuted
    readonly property color selectedShadow: Theme.palette.optionShadow

    function show() {
        controller.refresh()
        sheet.opened = true
    }

    fill: sheet.sheetFill
    topLineColor: sheet.borderColor
    // Offset (0, -10), blur 30.
    shadowColor: Qt.rgba(0, 0, 0, Theme.tint.shadow)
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
                    color: option.modelData.mode === 1 ? Theme.palette.previewDark : Theme.palette.previewLight
                    border.width: 1
                    border.color: sheet.borderColor
                    Rectangle {
                        x: 8; y: 10; width: 26; height: 5; radius: 3
                        color: option.modelData.mode === 1 ? Theme.palette.previewDarkLine : Theme.palette.previewLightLine
                    }
                    Rectangle {
                        x: 8; y: 19; width: 14; height: 5; radius: 3; opacity: 0.72
                        color: option.modelData.mode === 1 ? Theme.palette.previewDarkLine : Theme.palette.previewLightLine
                    }
                    AppSvgIcon {
                        anchors.centerIn: parent
                        assetName: "assets/icons/" + option.modelData.icon + ".svg"
                        size: 17
                        color: option.modelData.mode === 1 ? Theme.palette.previewLightLine : sheet.iconColor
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
                SelectionMark {
                    id: check
                    objectName: "choiceMark"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    selected: option.selected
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
