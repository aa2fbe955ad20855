import QtQuick
import Tavrel.App

// Shows its content when `shown`, else takes no height; a change of `shown` fades and resizes
// vertically over 200 ms, while the content's own height changes apply at once. (`shown` and
// not `visible`: an item's own `visible` would hide it before the animation could run.)
Item {
    id: root

    property bool shown: true
    default property alias content: holder.data
    // How far the content is revealed: only this moves with the transition.
    property real reveal: shown ? 1 : 0

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.height * reveal
    clip: true

    Behavior on reveal {
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }

    Item {
        id: holder
        width: root.width
        height: childrenRect.height
        opacity: root.reveal
    }
}
