pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// A drop-down box "label: value"; its menu marks the current value with a check.
Rectangle {
    id: box

    property string label: ""
    property string value: ""
    property var values: []
    signal chosen(string choice)

    height: 40
    radius: 10
    color: Theme.colors.surfaceContainerHighest

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: box.label + ": " + box.value
        color: Theme.colors.onSurface
        font.pixelSize: 14
    }
    AppSvgIcon {
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        assetName: "assets/icons/chevron-down.svg"
        size: 16
        color: Theme.colors.onSurfaceVariant
    }
    TapHandler {
        onTapped: menu.open()
    }
    ModalMenu {
        id: menu
        y: box.height
        width: box.width
        Repeater {
            model: box.values
            delegate: MenuItem {
                required property string modelData
                text: (modelData === box.value ? "· " : "  ") + modelData
                onTriggered: box.chosen(modelData)
            }
        }
    }
}
