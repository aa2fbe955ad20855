pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The notification centre's "更多" menu: refresh, clear all, statistics.
Rectangle {
    id: menu
    objectName: "smartNotificationsMenu"

    required property SmartNotificationsController centre

    width: 150
    height: menuColumn.height + 8
    radius: 8
    color: Theme.components.card.color
    border.width: 1
    border.color: Theme.colors.outlineVariant
    Column {
        id: menuColumn
        y: 4
        width: parent.width
        Repeater {
            model: menu.centre.menuEntries
            delegate: Rectangle {
                id: entry
                required property var modelData
                width: menuColumn.width
                height: 40
                color: entryTap.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
                Row {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    AppSvgIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        assetName: entry.modelData.icon
                        size: 18
                        color: Theme.colors.onSurface
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.modelData.label
                        color: Theme.colors.onSurface
                        font.pixelSize: 14
                    }
                }
                MouseArea {
                    id: entryTap
                    anchors.fill: parent
                    onClicked: menu.centre.menuChosen(entry.modelData.value)
                }
            }
        }
    }
}
