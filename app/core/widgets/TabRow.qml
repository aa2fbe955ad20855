pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// Every row of tabs in the program: equal segments on a track, a filled pill under the one at
// `current` with its label in the pill's own ink, the others in the track's muted ink. What is
// lit follows `current` alone and a click only asks for its tab (`chosen`), so the lit tab is
// the pane the page shows. Drawn from the theme's colours (a face with a palette of its own
// passes its roles), never from a control style's greys, which invert on a dark page.
Rectangle {
    id: row

    property var labels: []
    property int current: 0
    // Object names of the segments: <namePrefix><index>.
    property string namePrefix
    // The track, the lit pill and the two inks.
    property color trackColor: Theme.palette.surfaceMuted
    property color litColor: Theme.palette.accent
    property color litInk: Theme.palette.onAccent
    property color ink: Theme.palette.textMuted
    property int labelSize: 14
    property int labelWeight: Font.Medium
    // The pill eases to its tab; off where the row must be lit at once.
    property bool animated: true

    signal chosen(int index)

    readonly property int count: labels.length
    readonly property int lit: Math.max(0, Math.min(count - 1, current))
    readonly property real segment: count > 0 ? (width - 8) / count : 0

    objectName: "tabRow"
    implicitHeight: 40
    implicitWidth: 240
    radius: 12
    color: row.trackColor

    Rectangle {
        objectName: "tabRowPill"
        visible: row.count > 0
        x: 4 + row.lit * row.segment
        y: 4
        width: row.segment
        height: row.height - 8
        radius: row.radius - 3
        color: row.litColor
        Behavior on x {
            enabled: row.animated
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }
    }
    Repeater {
        model: row.labels
        delegate: Item {
            id: tab
            required property string modelData
            required property int index
            readonly property bool isLit: row.lit === index
            objectName: row.namePrefix + index
            x: 4 + index * row.segment
            y: 4
            width: row.segment
            height: row.height - 8
            Text {
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                text: tab.modelData
                font.pixelSize: row.labelSize
                font.weight: row.labelWeight
                color: tab.isLit ? row.litInk : row.ink
            }
            TapHandler {
                onTapped: row.chosen(tab.index)
            }
        }
    }
}
