import QtQuick
import Tavrel.App

// The strength meter of the recovery and change-password pages: a 4-high track filled to
// score / 100 in the level's colour, then a dot and the level's word on the left and the rule
// on the right. The controllers pick the word and the colour.
Column {
    id: bar

    property int score: 0
    property string label: ""
    property color levelColor: AuthDesign.faint
    // A level's colour as it reads on the card: the red of "弱" a shade darker on white, the
    // near-black of the recovery page's "很强" lighter on a dark card.
    readonly property color shownColor: Theme.readableShade(levelColor, AuthDesign.surface)

    width: parent ? parent.width : implicitWidth
    spacing: 6

    Rectangle {
        id: track
        width: bar.width
        height: 4
        radius: 2
        color: AuthDesign.hairline
        Rectangle {
            objectName: "strengthFill"
            height: parent.height
            radius: 2
            color: bar.shownColor
            width: track.width * Math.max(0, Math.min(1, bar.score / 100))
            Behavior on width { NumberAnimation { duration: 180 } }
        }
    }
    Item {
        width: bar.width
        height: Math.max(levelText.implicitHeight, ruleText.implicitHeight)
        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 4
                height: 4
                radius: 2
                color: bar.shownColor
            }
            Text {
                id: levelText
                objectName: "strengthLabel"
                text: bar.label
                color: bar.shownColor
                font.pixelSize: 12
                font.bold: true
            }
        }
        Text {
            id: ruleText
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "至少8位，包含字母和数字"
            color: AuthDesign.faint
            font.pixelSize: 12
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
