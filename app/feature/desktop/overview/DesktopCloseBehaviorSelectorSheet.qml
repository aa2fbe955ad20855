pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The bottom sheet in which the user picks what the window's close button does. show() opens
// it with the stored value selected; a tap on an option closes it first and then stores a
// different choice; a tap outside or a downward drag closes it without a change.
BottomSheet {
    id: sheet

    readonly property color sheetFill: Theme.palette.surface
    readonly property color selectedFill: Theme.palette.selection
    readonly property color optionFill: Theme.palette.surfaceMuted
    readonly property color borderColor: Theme.palette.divider
    readonly property color strongBorder: Theme.palette.dividerStrong
    readonly property color titleText: Theme.palette.text
    readonly property color secondaryText: Theme.palette.textMuted
    readonly property color iconColor: Theme.palette.icon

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
                    color: Theme.palette.surfaceRaised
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
                SelectionMark {
                    id: mark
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
        color: Theme.palette.warningText
    }
}
