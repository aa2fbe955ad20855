import QtQuick
import Tavrel.App

// A rounded card of the dashboard with an optional bold title and badge above its content.
Rectangle {
    id: card
    property string title: ""
    property string badge: ""
    default property alias content: body.data

    radius: 12
    color: Theme.colors.surface
    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
    implicitHeight: layout.implicitHeight + 32

    Column {
        id: layout
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
        Row {
            visible: card.title.length > 0
            spacing: 8
            Text {
                text: card.title
                font.bold: true
                color: Theme.colors.onSurface
            }
            Rectangle {
                visible: card.badge.length > 0
                width: badgeText.implicitWidth + 16
                height: badgeText.implicitHeight + 4
                radius: height / 2
                color: Theme.palette.metricPositiveTint
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: "· " + card.badge
                    font.pixelSize: 11
                    color: Theme.palette.metricPositiveText
                }
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: 4
        }
    }
}
