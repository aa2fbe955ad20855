import QtQuick
import Tavrel.App

// The cat logo on a 48 × 48 rounded badge of the campaign cards.
Rectangle {
    id: badge

    property color backgroundColor: "white"
    property color borderColor: "#E5E7EB"

    width: 48
    height: 48
    radius: 17.28
    color: backgroundColor
    border.width: 1
    border.color: borderColor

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
