import QtQuick
import Tavrel.App

// The cat logo on a 48 × 48 rounded badge of the campaign cards.
Rectangle {
    id: badge

    property color backgroundColor: "white"
    property color borderColor: Theme.palette.neutralLine
    property color shadowColor: Qt.rgba(0.06, 0.09, 0.16, 0.12)

    width: 48
    height: 48
    radius: 17.28
    color: backgroundColor
    border.width: 1
    border.color: borderColor

    // Offset (0, 8), blur 18.
    SoftShadow {
        target: badge
        color: badge.shadowColor
        offsetY: 8
        blur: 18
    }

    BrandImage {
        anchors.centerIn: parent
        width: 32
        height: 32
        source: "qrc:/assets/images/cat.svg"
        fallbackSource: "qrc:/assets/icons/paw.svg"
        fallbackScale: 0.74
        fallbackColor: "#475467"
    }
}
