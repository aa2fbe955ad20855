import QtQuick
import Tavrel.App

// The round mark beside each choice of an option list: a ring for a choice not taken, filled and
// ticked for the one taken. The ring is the theme's control ring (3:1 on its surfaces), as an
// unticked check box's: a divider's grey all but vanishes on an option's pale fill.
Rectangle {
    id: mark
    property bool selected: false

    width: 22
    height: 22
    radius: 11
    color: mark.selected ? Theme.palette.selectionMark : "transparent"
    border.width: mark.selected ? 1 : 1.5
    border.color: mark.selected ? Theme.palette.selectionMark : Theme.palette.controlBorder
    Behavior on color {
        ColorAnimation { duration: 180 }
    }
    AppSvgIcon {
        anchors.centerIn: parent
        visible: mark.selected
        assetName: "assets/icons/check.svg"
        size: 15
        color: Theme.palette.onAccent
    }
}
