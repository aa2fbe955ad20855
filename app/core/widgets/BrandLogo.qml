import QtQuick
import Tavrel.App

// The cat logo of the waiting elements: softened in the light theme, and a paw in its place
// when the drawing cannot be read.
BrandImage {
    id: logo

    property real logoSize: 22
    // "cat" (awake) or "cat_idle".
    property string variant: "cat"
    property real pawOpacity: 0.74

    width: logoSize
    height: logoSize
    source: "qrc:/assets/images/" + variant + ".svg"
    softened: !Theme.dark
    fallbackSource: "qrc:/assets/icons/paw.svg"
    fallbackScale: 0.62
    fallbackColor: Qt.rgba(Theme.palette.logoInk.r, Theme.palette.logoInk.g, Theme.palette.logoInk.b, pawOpacity)
}
