import QtQuick
import Tavrel.App

// The cat logo on its rounded tile; a paw stands in when the drawing cannot be read.
Rectangle {
    id: mark

    property real size: 44
    property real logoSize: 28
    readonly property var tokens: BrandDialogTokens.of(Theme.dark)

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size
    radius: 0.32 * size
    color: tokens.logoBackground
    border.width: 1
    border.color: tokens.border

    BrandImage {
        anchors.centerIn: parent
        width: mark.logoSize
        height: mark.logoSize
        source: "qrc:/assets/images/cat.svg"
        fallbackSource: "qrc:/assets/icons/paw.svg"
        fallbackScale: 0.72
        fallbackColor: mark.tokens.iconMuted
    }
}
