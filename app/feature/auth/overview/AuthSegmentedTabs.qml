pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// Two equal halves on a tinted track; a white pill slides under the selected one.
Rectangle {
    id: tabs

    property int selectedIndex: 0
    property var labels: ["", ""]
    signal changed(int index)

    readonly property int clamped: Math.max(0, Math.min(1, selectedIndex))
    readonly property real half: (width - 8) / 2

    implicitHeight: 40
    radius: AuthDesign.subtleRadius
    color: AuthDesign.tint
    border.color: AuthDesign.hairline

    Rectangle {
        x: 4 + tabs.clamped * tabs.half
        y: 4
        width: tabs.half
        height: 32
        radius: 10
        color: AuthDesign.surface
        Behavior on x { NumberAnimation { duration: 260; easing.type: Easing.OutCubic } }
    }
    Row {
        x: 4
        y: 4
        Repeater {
            model: 2
            Item {
                id: segment
                required property int index
                width: tabs.half
                height: 32
                Text {
                    anchors.centerIn: parent
                    text: tabs.labels[segment.index]
                    font.pixelSize: 13
                    font.bold: true
                    color: segment.index === tabs.clamped ? AuthDesign.ink : AuthDesign.muted
                    Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
                }
                TapHandler {
                    onTapped: tabs.changed(segment.index)
                }
            }
        }
    }
}
