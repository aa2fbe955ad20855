import QtQuick
import Qt5Compat.GraphicalEffects
import Tavrel.App

// A design's box shadow (colour, offset, blur) under a rounded rectangle, drawn analytically:
// no offscreen pass, so a large blur costs no more than a small one. Place it just before
// `target`, as its sibling, or inside `target` (it then lies under its parent's fill). Only
// decoration: a renderer without shader effects draws nothing.
RectangularGlow {
    id: shadow

    property Rectangle target
    property real offsetX: 0
    property real offsetY: 0
    property real blur: 0

    readonly property bool inside: target !== null && target === parent

    x: inside ? offsetX : target ? target.x + offsetX : 0
    y: inside ? offsetY : target ? target.y + offsetY : 0
    z: inside ? -1 : 0
    width: target ? target.width : 0
    height: target ? target.height : 0
    visible: target ? target.visible && target.opacity > 0 : false
    // A blur of b spreads the shadow over about b / 2 on each side.
    glowRadius: blur / 2
    spread: 0
    cornerRadius: (target ? target.radius : 0) + glowRadius
}
