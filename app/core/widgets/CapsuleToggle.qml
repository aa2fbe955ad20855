pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// A two-segment pill switch. It holds no state: a tap reports the index (also of the
// selected segment) through `changed`, and the caller sets `selectedIndex`.
Rectangle {
    id: toggle

    property var items: []
    property int selectedIndex: 0
    readonly property color highest: Theme.colors.surfaceContainerHighest ? Theme.colors.surfaceContainerHighest : Theme.colors.surface

    signal changed(int index)

    implicitWidth: segments.implicitWidth + 6
    implicitHeight: 36
    radius: 18
    color: Qt.rgba(highest.r, highest.g, highest.b, 0.4)

    Row {
        id: segments
        x: 3
        y: 3
        height: parent.height - 6

        Repeater {
            model: toggle.items
            delegate: Item {
                id: segment
                required property var modelData
                required property int index
                readonly property bool selected: index === toggle.selectedIndex

                width: text.implicitWidth + 40
                height: segments.height

                // #7C3AED at 0.3, offset (0, 2), blur 8; it comes and goes with the fill.
                SoftShadow {
                    target: fill
                    color: Qt.rgba(0.486, 0.227, 0.929, 0.3)
                    offsetY: 2
                    blur: 8
                    opacity: fill.opacity
                }
                Rectangle {
                    id: fill
                    anchors.fill: parent
                    radius: 15
                    opacity: segment.selected ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
                    }
                    // Both ends deep enough for the white words, which cross the whole fill.
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.readableShade(Theme.palette.accent, "white") }
                        GradientStop { position: 1; color: Theme.readableShade(Theme.palette.info, "white") }
                    }
                }
                Text {
                    id: text
                    anchors.centerIn: parent
                    text: typeof segment.modelData === "string" ? segment.modelData : segment.modelData.label
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    // The segment not chosen reads in the muted ink, not a faded one.
                    color: segment.selected ? "white" : Theme.palette.textMuted
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: toggle.changed(segment.index)
                }
            }
        }
    }
}
