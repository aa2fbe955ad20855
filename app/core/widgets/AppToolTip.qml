import QtQuick
import Tavrel.App

// The tooltip of the item it is declared in: a short text over the item while `shown` (the
// pointer rests on it), after `delay` ms. It draws in the item's own layer (its page, its
// popup), so a page pushed over it, a dialog's dimming or a sheet covers it as it covers the
// item, and it goes with its page; it hides while anything that takes the pointer lies over
// the item.
Item {
    id: tip

    property string text: ""
    property bool shown: false
    property int delay: 500
    // Set once the delay has passed while the tooltip may show.
    property bool waited: false

    // Only a holder: what shows is the bubble, which lives in the layer.
    visible: false
    width: 0
    height: 0

    ToolTipPlacement {
        id: placement
        target: tip.parent
        wanted: tip.shown && tip.text.length > 0
        onShowingChanged: {
            tip.waited = false
            if (showing) {
                if (tip.delay > 0) wait.restart()
                else tip.waited = true
            } else {
                wait.stop()
            }
        }
    }
    Timer {
        id: wait
        interval: tip.delay
        onTriggered: tip.waited = true
    }

    // Above the item, centred on it and inside its layer; below it when there is no room above.
    function place() {
        const layer = placement.layer
        const target = tip.parent
        if (!layer || !target) return
        const top = target.mapToItem(layer, target.width / 2, 0)
        const bottom = target.mapToItem(layer, 0, target.height).y
        bubble.x = Math.max(4, Math.min(top.x - bubble.width / 2, layer.width - bubble.width - 4))
        bubble.y = top.y - bubble.height - 4 >= 4 ? top.y - bubble.height - 4 : bottom + 4
    }

    Rectangle {
        id: bubble
        objectName: "app-tool-tip"
        parent: placement.layer
        z: placement.z
        visible: placement.showing && tip.waited
        onVisibleChanged: if (visible) tip.place()
        width: Math.min(label.implicitWidth, 260) + 16
        height: label.implicitHeight + 10
        radius: 6
        color: Theme.colors.onSurface
        Text {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, 260)
            text: tip.text
            wrapMode: Text.Wrap
            font: Theme.text.bodySmall.font
            color: Theme.colors.surface
        }
    }
}
