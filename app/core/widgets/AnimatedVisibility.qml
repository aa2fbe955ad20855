import QtQuick
import Tavrel.App

// Shows its content when `shown`, else takes no height; a change fades and resizes
// vertically over 200 ms. (`shown` and not `visible`: an item's own `visible` would hide it
// before the animation could run.)
Item {
    id: root

    property bool shown: true
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: shown ? holder.childrenRect.height : 0
    clip: true

    Behavior on implicitHeight {
        NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
    }

    Item {
        id: holder
        width: root.width
        height: childrenRect.height
        opacity: root.shown ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: 200 }
        }
    }
}
