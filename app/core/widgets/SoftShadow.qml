pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// A design's box shadow (colour, offset, blur) under a rounded rectangle, drawn as a few
// rounded rectangles stacked under it, each a little larger than the last: where all of them
// overlap the shadow has its colour, and it fades outwards over about blur / 2 on each side.
// No shader and no offscreen pass, so it draws with every renderer, and the window's first
// screen loads no effects module for it. Place it just before `target`, as its sibling, or
// inside `target` (it then lies under its parent's fill).
Item {
    id: shadow

    property Rectangle target
    property real offsetX: 0
    property real offsetY: 0
    property real blur: 0
    property color color: "#00000000"

    readonly property bool inside: target !== null && target === parent
    readonly property int layers: blur > 0 ? 6 : 1
    // Each layer's alpha, so that where every layer lies the colour's own alpha shows.
    readonly property real layerAlpha: 1 - Math.pow(1 - color.a, 1 / layers)
    readonly property real targetRadius: target ? target.radius : 0

    x: inside ? offsetX : target ? target.x + offsetX : 0
    y: inside ? offsetY : target ? target.y + offsetY : 0
    z: inside ? -1 : 0
    width: target ? target.width : 0
    height: target ? target.height : 0
    visible: target ? target.visible && target.opacity > 0 : false

    Repeater {
        model: shadow.layers

        Rectangle {
            required property int index
            readonly property real grow: shadow.blur / 2 * (index + 1) / shadow.layers

            x: -grow
            y: -grow
            width: shadow.width + 2 * grow
            height: shadow.height + 2 * grow
            radius: shadow.targetRadius + grow
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b, shadow.layerAlpha)
        }
    }
}
