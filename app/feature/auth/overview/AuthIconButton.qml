import QtQuick
import Tavrel.App

// A 32 by 32 white button with a hairline border holding one icon.
Rectangle {
    id: button

    signal tapped()
    property string assetName: "assets/icons/arrow-back.svg"

    width: 32
    height: 32
    radius: 10
    color: AuthDesign.surface
    border.color: AuthDesign.hairline

    AppSvgIcon {
        anchors.centerIn: parent
        assetName: button.assetName
        size: 18
        color: AuthDesign.muted
    }
    TapHandler {
        onTapped: button.tapped()
    }
}
