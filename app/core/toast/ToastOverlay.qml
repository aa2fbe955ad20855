pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// Draws the toast service's toasts over every screen: message toasts at the top centre, one
// at a time, and the loading toast in the centre. No toast takes a click: it has no action of
// its own, and the click goes to what lies beneath it; a message toast takes a sideways drag.
Item {
    id: overlay

    // The overlay's own settings: item width 400, margins 0 / 16 / 0 / 110, no clipping.
    readonly property int itemWidth: 400
    readonly property int marginTop: 16
    readonly property int marginBottom: 110

    // The room the toasts are laid out in: the layer's own size, unless it is given. In the
    // window the layer has no size of its own, so that only the toasts lie under the pointer: a
    // modal popup's overlay swallows a wheel turn headed for any item above the popup that is
    // not its own, and a layer spanning the window would take every wheel turn from the sheets.
    property real areaWidth: width
    property real areaHeight: height
    // Where the toasts' drag handlers lie: an item beneath every page, with this layer's origin,
    // so that a click on a toast reaches what lies beneath it. None: on the toasts themselves.
    property Item dragLayer: null

    clip: false

    ToastOverlayModel {
        id: toasts
    }

    Repeater {
        model: toasts

        delegate: Item {
            id: slot

            required property int handle
            required property int kind
            required property string message
            required property bool loading
            required property bool leaving
            required property int entryMs

            readonly property bool shown: entered && !leaving
            property bool entered: false
            // How far the user dragged the toast sideways.
            property real dragX: 0

            width: loading ? Math.min(overlay.areaWidth - 48, loadingCard.implicitWidth)
                           : Math.min(overlay.itemWidth, overlay.areaWidth) - 32
            height: loading ? loadingCard.implicitHeight : messageCard.implicitHeight
            x: (overlay.areaWidth - width) / 2 + dragX
            y: loading ? overlay.marginTop + (overlay.areaHeight - overlay.marginTop - overlay.marginBottom - height) / 2
                       : overlay.marginTop + 12 + (shown ? 0 : -16)
            opacity: shown ? 1 : 0
            scale: loading && !shown ? 0.9 : 1

            Behavior on opacity { NumberAnimation { duration: slot.leaving ? 200 : slot.entryMs; easing.type: Easing.OutCubic } }
            Behavior on y { NumberAnimation { duration: slot.entryMs; easing.type: Easing.OutCubic } }
            Behavior on scale { NumberAnimation { duration: slot.entryMs; easing.type: Easing.OutCubic } }
            Behavior on dragX {
                enabled: !drag.active
                NumberAnimation { duration: 150; easing.type: Easing.OutCubic }
            }

            Component.onCompleted: entered = true

            // A message toast: flat card, coloured mark, the message as its only text.
            SoftShadow {
                target: messageCard
                color: "#14000000"
                offsetY: 20
                // The blur radius 30 of the design: the shadow reaches 30 beyond the card.
                blur: 60
            }
            Rectangle {
                id: messageCard
                visible: !slot.loading
                width: parent.width
                implicitHeight: Math.max(52, messageText.implicitHeight + 28)
                radius: 12
                color: Theme.colors.surface
                border.width: 1
                border.color: Theme.components.card.border

                readonly property color tone: slot.kind === ToastKinds.Error ? Theme.palette.danger
                                            : slot.kind === ToastKinds.Success ? Theme.palette.positive
                                            : slot.kind === ToastKinds.Warning ? Theme.palette.warning
                                            : Theme.palette.info

                Rectangle {
                    id: mark
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22
                    height: 22
                    radius: 11
                    color: messageCard.tone
                    AppSvgIcon {
                        anchors.centerIn: parent
                        visible: slot.kind === ToastKinds.Success
                        assetName: "assets/icons/check.svg"
                        size: 14
                        color: "white"
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: slot.kind !== ToastKinds.Success
                        text: slot.kind === ToastKinds.Info ? "i" : "!"
                        color: "white"
                        font.pixelSize: 13
                        font.bold: true
                    }
                }
                Text {
                    id: messageText
                    anchors.left: mark.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    // Whole, however long: a toast may be all the user hears of a cause
                    // (the storage notice names a folder that may take lines to read).
                    text: slot.message
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    font: Theme.text.bodyMedium.font
                    color: Theme.colors.onSurface
                }
            }

            // A sideways drag sends the toast away. A toast has no action of its own, so a click
            // on it is the click of what lies beneath (the ← of a page's header under a failed
            // load's toast). A drag handler takes every press it sees, so it lies beneath the
            // pages (in `dragLayer`, where one is given), over the toast's place at rest: it sees
            // the press only after whatever lies there has taken it, and takes the pointer over
            // once it has moved past the drag threshold.
            Item {
                id: grip
                parent: overlay.dragLayer ? overlay.dragLayer : slot
                x: overlay.dragLayer ? slot.x - slot.dragX : 0
                y: overlay.dragLayer ? slot.y : 0
                width: slot.width
                height: slot.height
                visible: !slot.loading

                DragHandler {
                    id: drag
                    enabled: !slot.loading && !slot.leaving
                    target: null
                    xAxis.enabled: true
                    yAxis.enabled: false
                    onActiveTranslationChanged: if (active) slot.dragX = activeTranslation.x
                    onActiveChanged: {
                        if (!active && !toasts.dragReleased(slot.handle, slot.dragX, slot.width))
                            slot.dragX = 0
                    }
                }
            }

            // The loading toast: dark card, spinner and message, in the centre until hidden.
            Rectangle {
                id: loadingCard
                visible: slot.loading
                width: parent.width
                implicitWidth: loadingRow.implicitWidth + 36
                implicitHeight: loadingRow.implicitHeight + 28
                radius: 14
                color: Theme.palette.hudFill

                Row {
                    id: loadingRow
                    anchors.centerIn: parent
                    spacing: 12

                    BrandLoadingIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 22
                        logoSize: 15
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, overlay.areaWidth - 48 - 36 - 12 - 24)
                        text: slot.message
                        wrapMode: Text.Wrap
                        color: Theme.palette.hudLine
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                }
            }
        }
    }
}
