import QtQuick
import Tavrel.App

// A card of the connection detail page: a title and two figures side by side.
Rectangle {
    id: card

    property string title: ""
    property string leftLabel: ""
    property string leftValue: ""
    property color leftColour: "black"
    property string leftName: ""
    property string rightLabel: ""
    property string rightValue: ""
    property color rightColour: "black"

    height: 112
    radius: 16
    color: Theme.colors.surfaceContainerHighest

    Text {
        x: 16
        y: 14
        text: card.title
        font.bold: true
        font.pixelSize: 16
        color: Theme.colors.onSurface
    }
    Row {
        y: 46
        width: parent.width
        Column {
            width: parent.width / 2
            spacing: 4
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: card.leftLabel
                color: Theme.colors.onSurfaceVariant
            }
            Text {
                objectName: card.leftName
                anchors.horizontalCenter: parent.horizontalCenter
                text: card.leftValue
                color: card.leftColour
                font.bold: true
                font.pixelSize: 18
            }
        }
        Rectangle {
            width: 1
            height: 44
            color: Theme.colors.outlineVariant
        }
        Column {
            width: parent.width / 2 - 1
            spacing: 4
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: card.rightLabel
                color: Theme.colors.onSurfaceVariant
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: card.rightValue
                color: card.rightColour
                font.bold: true
                font.pixelSize: 18
            }
        }
    }
}
