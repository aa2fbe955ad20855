import QtQuick
import Tavrel.App

// A round icon button of the insight pages; `icon` names an asset under assets/icons.
Item {
    id: button

    property string icon: ""
    property string tip: ""
    property color tint: PagePalette.textSecondary
    signal tapped()

    width: 36
    height: 36

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: tap.pressed ? PagePalette.divider : "transparent"
    }
    AppSvgIcon {
        anchors.centerIn: parent
        assetName: "assets/icons/" + button.icon + ".svg"
        size: 20
        color: button.tint
    }
    TapHandler {
        id: tap
        onTapped: button.tapped()
    }
}
