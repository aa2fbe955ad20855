pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The bottom sheet in which the user picks what the window's close button does. show() opens
// it with the stored value selected; a tap on an option closes it first and then stores a
// different choice; a tap outside or a downward drag closes it without a change.
BottomSheet {
    id: sheet

    readonly property bool dark: Theme.dark
    readonly property color divider: Theme.components.dividerColor
    // A fixed light set, or one derived from the dark theme.
    readonly property color sheetFill: dark ? Theme.colors.surface : "white"
    readonly property color selectedFill: dark ? Qt.lighter(Theme.colors.surface, 1.25) : "#EEF2FF"
    readonly property color optionFill: dark ? Qt.rgba(Theme.colors.surface.r, Theme.colors.surface.g, Theme.colors.surface.b, 0.55) : Theme.palette.optionFill
    readonly property color borderColor: dark ? Qt.rgba(divider.r, divider.g, divider.b, 0.45) : Theme.palette.slate200
    readonly property color strongBorder: dark ? Qt.rgba(divider.r, divider.g, divider.b, 0.82) : Theme.palette.slate300
    readonly property color titleText: dark ? Theme.text.titleLarge.color : Theme.palette.gray900
    readonly property color secondaryText: dark ? Theme.text.bodySmall.color : Theme.palette.slate500
    readonly property color iconColor: dark ? Theme.palette.slate300 : Theme.palette.slate600

    function show() {
        controller.refresh()
        sheet.opened = true
    }

    fill: sheet.sheetFill
    handleColor: sheet.strongBorder

    DesktopCloseBehaviorController {
        id: controller
    }

    Text {
        width: parent.width
        text: I18n.texts["settings.closeBehavior.title"] ?? ""
        font.pixelSize: 18
        font.weight: Font.ExtraBold
        color: sheet.titleText
    }
    Item { width: 1; height: 6 }
    Text {
        width: parent.width
        text: I18n.texts["settings.closeBehavior.description"] ?? ""
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: sheet.secondaryText
    }
    Item { width: 1; height: 16 }

    Column {
        width: parent.width
        spacing: 10
        Repeater {
            model: [
                { value: 0, title: "settings.closeBehavior.quitApp", subtitle: "settings.closeBehavior.quitAppDescription" },
                { value: 1, title: "settings.closeBehavior.minimizeToTray", subtitle: "settings.closeBehavior.minimizeToTrayDescription" }
            ]
            delegate: Rectangle {
                id: option
                required property var modelData
                readonly property bool selected: modelData.value === controller.current

                objectName: "close-behavior-" + modelData.value
                width: parent ? parent.width : 0
                height: 66
                radius: 14
                color: selected ? sheet.selectedFill : sheet.optionFill
                border.width: 1
                border.color: selected ? sheet.strongBorder : sheet.borderColor

                // The icon box: a door with an arrow out (quit), or a bar at the bottom (minimise).
                Rectangle {
                    id: iconBox
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 42
                    height: 42
                    radius: 13
                    color: sheet.dark ? Qt.rgba(1, 1, 1, 0.06) : "white"
                    border.width: 1
                    border.color: sheet.borderColor
                    Item {
                        anchors.centerIn: parent
                        width: 18
                        height: 18
                        visible: option.modelData.value === 0
                        Rectangle { x: 0; y: 0; width: 9; height: 18; color: "transparent"; border.width: 2; border.color: sheet.iconColor; radius: 2 }
                        Rectangle { x: 6; y: 8; width: 12; height: 2; color: sheet.iconColor }
                        Rectangle { x: 13; y: 5; width: 2; height: 8; color: sheet.iconColor }
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 26
                        width: 16
                        height: 3
                        radius: 1.5
                        visible: option.modelData.value === 1
                        color: sheet.iconColor
                    }
                }
                Column {
                    anchors.left: iconBox.right
                    anchors.leftMargin: 12
                    anchors.right: mark.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        width: parent.width
                        text: I18n.texts[option.modelData.title] ?? ""
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        font.weight: option.selected ? Font.ExtraBold : Font.Bold
                        color: sheet.titleText
                    }
                    Text {
                        width: parent.width
                        text: I18n.texts[option.modelData.subtitle] ?? ""
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: sheet.secondaryText
                    }
                }
                Rectangle {
                    id: mark
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    radius: 11
                    color: option.selected ? Theme.palette.sheetDark : "transparent"
                    border.width: 1
                    border.color: option.selected ? Theme.palette.sheetDark : sheet.strongBorder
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
                        controller.select(option.modelData.value)
                    }
                }
            }
        }
    }

    // Without a tray host the close button minimises: the sheet says why.
    Item { width: 1; height: 12; visible: noTrayNote.visible }
    Text {
        id: noTrayNote
        objectName: "close-behavior-no-tray"
        width: parent.width
        visible: controller.noTrayNote.length > 0
        text: controller.noTrayNote
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: sheet.dark ? "#FBBF24" : "#B45309"
    }
}
