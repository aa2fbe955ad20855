import QtQuick
import Tavrel.App

// One card of the notification centre: type badge, title and time, priority, content and the
// actions. A swipe towards the start deletes it; a tap opens the details (marking it read first).
Item {
    id: card

    required property var modelData
    readonly property bool unread: !modelData.isRead

    signal opened(var notification)
    signal markRead(string id)
    signal remove(string id)

    height: face.height

    // The red background a swipe reveals.
    Rectangle {
        anchors.fill: face
        radius: 12
        color: Theme.palette.metricNegative
        visible: face.x < 0
        AppSvgIcon {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            assetName: "assets/icons/delete-forever.svg"
            size: 22
            color: "white"
        }
    }

    Rectangle {
        id: face
        objectName: "smartNotificationCard"
        width: card.width
        height: column.height + 24
        radius: 12
        color: Theme.components.card.color
        opacity: card.unread ? 1 : 0.85
        border.width: card.unread ? 2 : 1
        border.color: card.unread ? card.modelData.priorityBorder : Qt.rgba(0.5, 0.5, 0.5, 0.3)

        // Slides in from the right once, when first shown.
        NumberAnimation on x {
            from: card.width
            to: 0
            duration: 300
            easing.type: Easing.OutCubic
        }

        DragHandler {
            id: swipe
            xAxis.maximum: 0
            xAxis.minimum: -card.width
            yAxis.enabled: false
            onActiveChanged: {
                if (active) return
                if (face.x < -card.width * 0.4) card.remove(card.modelData.id)
                else face.x = 0
            }
        }
        TapHandler {
            onTapped: card.opened(card.modelData)
        }

        Column {
            id: column
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 8

            Row {
                width: parent.width
                spacing: 10
                Rectangle {
                    width: 36
                    height: 36
                    radius: 8
                    color: card.modelData.typeTint
                    AppSvgIcon {
                        anchors.centerIn: parent
                        assetName: card.modelData.typeIcon
                        size: 20
                        color: card.modelData.typeColor
                    }
                }
                Column {
                    width: parent.width - 36 - 10 - priority.width - 10 - (card.unread ? 18 : 0)
                    spacing: 2
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        text: card.modelData.title
                        color: Theme.colors.onSurface
                        font.pixelSize: 15
                        font.bold: card.unread
                    }
                    Text {
                        text: card.modelData.time
                        color: Theme.colors.onSurfaceVariant
                        font.pixelSize: 12
                    }
                }
                Rectangle {
                    id: priority
                    width: priorityText.implicitWidth + 12
                    height: 22
                    radius: 6
                    color: card.modelData.priorityTint
                    Text {
                        id: priorityText
                        anchors.centerIn: parent
                        text: card.modelData.priorityLabel
                        // A read card is drawn faded: its label needs the stronger shade.
                        color: Theme.readableShade(card.modelData.priorityColor, Theme.components.card.color, 7)
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
                Rectangle {
                    objectName: "smartNotificationUnreadDot"
                    visible: card.unread
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: card.modelData.priorityColor
                }
            }

            Text {
                width: parent.width
                text: card.modelData.content
                maximumLineCount: 3
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                color: Theme.colors.onSurface
                font.pixelSize: 13
            }

            Row {
                anchors.right: parent.right
                spacing: 4
                Rectangle {
                    objectName: "smartNotificationMarkRead"
                    visible: card.unread
                    width: 32
                    height: 32
                    radius: 16
                    color: markTap.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
                    AppSvgIcon {
                        anchors.centerIn: parent
                        assetName: "assets/icons/check.svg"
                        size: 18
                        color: Theme.colors.onSurfaceVariant
                    }
                    MouseArea {
                        id: markTap
                        anchors.fill: parent
                        onClicked: card.markRead(card.modelData.id)
                    }
                }
                Rectangle {
                    objectName: "smartNotificationDelete"
                    width: 32
                    height: 32
                    radius: 16
                    color: deleteTap.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
                    AppSvgIcon {
                        anchors.centerIn: parent
                        assetName: "assets/icons/delete-forever.svg"
                        size: 18
                        color: Theme.colors.onSurfaceVariant
                    }
                    MouseArea {
                        id: deleteTap
                        anchors.fill: parent
                        onClicked: card.remove(card.modelData.id)
                    }
                }
            }
        }
    }
}
