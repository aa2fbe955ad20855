import QtQuick
import Tavrel.App

// A 38 × 38 header button: a 20-pixel icon on a softly tinted rounded square, with a tooltip.
Rectangle {
    id: iconButton

    property string icon: ""
    property string tooltip: ""
    // Set by a click, cleared when the pointer leaves: the drawer or page the click opened is
    // not covered by the tooltip.
    property bool tipSpent: false

    signal clicked()

    width: 38
    height: 38
    radius: 12
    color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, area.pressed ? 0.16 : Theme.tint.washSoft)
    border.width: 1
    border.color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.10)

    Accessible.role: Accessible.Button
    Accessible.name: tooltip

    AppSvgIcon {
        anchors.centerIn: parent
        assetName: iconButton.icon
        size: 20
        color: Theme.colors.onSurface
    }

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onContainsMouseChanged: if (!containsMouse) iconButton.tipSpent = false
        onClicked: {
            iconButton.tipSpent = true
            iconButton.clicked()
        }
    }

    AppToolTip {
        shown: area.containsMouse && !iconButton.tipSpent
        text: iconButton.tooltip
    }
}
