import QtQuick
import Tavrel.App

// A modal sheet over the whole window, at its bottom: the window dims behind it;
// a tap on the dimmed part, a downward drag of the card or Esc closes it. It lies on a
// WindowLayer owned by the page that holds the sheet: the barrier takes the hover and the
// wheel, so no tooltip shows through and the page beneath does not scroll, and the page's
// leaving closes it. A long body scrolls in a view of its own. What the sheet holds goes into
// its card, under the handle.
Item {
    id: sheet

    property bool opened: false
    // The card: its fill, corners, border and its gap from the window's sides and bottom (none:
    // the card sits on the bottom edge with square bottom corners).
    property color fill: Theme.colors.surface
    property real radius: 24
    property real inset: 0
    property color borderColor: "transparent"
    // A line along the top edge only, inside the corners.
    property color topLineColor: "transparent"
    // Its shadow (none while the blur is 0).
    property color shadowColor: "transparent"
    property real shadowOffsetY: 0
    property real shadowBlur: 0
    // The handle, the room above it and below it, and the content's side and bottom margins.
    property real handleWidth: 40
    property color handleColor: Theme.components.dividerColor
    property real handleTop: 14
    property real handleGap: 16
    property real sideMargin: 20
    property real bottomMargin: 20
    default property alias content: column.data

    function close() { sheet.opened = false }

    anchors.fill: parent
    // Shown as the sheet is: its layer follows its owner, this item, and so the page's leaving.
    visible: opened

    WindowLayer {
        id: layer
        shown: sheet.opened
        owner: sheet
        z: 800
        dimColor: Qt.rgba(0, 0, 0, 0.54)
        onBarrierTapped: sheet.close()
        onEscapePressed: sheet.close()
        // Closed with its page: it does not come back when the page does.
        onClosed: sheet.opened = false

        Rectangle {
            id: card
            x: sheet.inset
            width: parent.width - 2 * sheet.inset
            height: sheet.handleTop + 4 + sheet.handleGap + column.implicitHeight + sheet.bottomMargin
            y: parent.height - height - sheet.inset + Math.max(0, drag.dragY)
            color: sheet.fill
            radius: sheet.radius
            border.width: sheet.borderColor.a > 0 ? 1 : 0
            border.color: sheet.borderColor

            SoftShadow {
                target: card
                visible: sheet.shadowBlur > 0
                color: sheet.shadowColor
                offsetY: sheet.shadowOffsetY
                blur: sheet.shadowBlur
            }
            // Square bottom corners on the window's edge.
            Rectangle {
                visible: sheet.inset === 0
                anchors.bottom: parent.bottom
                width: parent.width
                height: sheet.radius
                color: sheet.fill
            }

            Rectangle {
                visible: sheet.topLineColor.a > 0
                x: sheet.radius
                width: parent.width - 2 * sheet.radius
                height: 1
                color: sheet.topLineColor
            }

            MouseArea {
                id: drag
                property real startY: 0
                property real dragY: 0
                anchors.fill: parent
                onPressed: mouse => { startY = mouse.y; dragY = 0 }
                onPositionChanged: mouse => dragY = mouse.y - startY
                onReleased: {
                    if (dragY > 60)
                        sheet.close()
                    dragY = 0
                }
            }

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: sheet.handleTop
                width: sheet.handleWidth
                height: 4
                radius: 2
                color: sheet.handleColor
            }
            Column {
                id: column
                x: sheet.sideMargin
                y: sheet.handleTop + 4 + sheet.handleGap
                width: parent.width - 2 * sheet.sideMargin
            }
        }
    }
}
