pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The promotion ball's layer: the home page puts it on top of everything and it fills the page.
// It takes no room and no pointer events of its own: only the ball, while it shows, does.
Item {
    id: widget

    anchors.fill: parent
    // What the ball's first position must not cover, in this layer's coordinates.
    property rect keepClear

    FloatBallWidgetModel {
        id: ballModel
    }

    // At most one ball; a ball shown again after it was gone starts from its start position.
    Repeater {
        model: ballModel.shown ? 1 : 0

        DraggableFloatBall {
            width: widget.width
            height: widget.height
            icon: ballModel.icon
            url: ballModel.url
            openType: ballModel.openType
            closable: ballModel.closable
            ballWidth: ballModel.ballWidth
            ballHeight: ballModel.ballHeight
            keepClear: widget.keepClear
        }
    }
}
