import QtQuick
import Tavrel.App

// An icon button of a page's top bar (back, refresh): the icon on a round target that is
// transparent at rest and tints while hovered or pressed, as on every page. Its tooltip shows
// while the pointer rests on it, and not again after a click until the pointer has left: the
// page or dialog the click opened is not covered by it.
Item {
    id: button

    property string assetName: ""
    property real iconSize: 20
    property color color: Theme.colors.onSurface
    property string tooltip: ""
    // Set by a click, cleared when the pointer leaves.
    property bool tipSpent: false

    signal clicked()

    implicitWidth: 36
    implicitHeight: 36
    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: area.pressed ? Qt.rgba(0.5, 0.5, 0.5, 0.18) : area.containsMouse ? Qt.rgba(0.5, 0.5, 0.5, 0.09) : "transparent"
    }
    AppSvgIcon {
        anchors.centerIn: parent
        assetName: button.assetName
        size: button.iconSize
        color: button.color
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onContainsMouseChanged: if (!containsMouse) button.tipSpent = false
        onClicked: {
            button.tipSpent = true
            button.clicked()
        }
    }

    AppToolTip {
        shown: area.containsMouse && !button.tipSpent
        text: button.tooltip
    }
}
