import QtQuick
import Qt5Compat.GraphicalEffects
import Tavrel.App

// The frame of the campaign dialogs: the card (clipped to radius 28), an optional footer and
// a round close button under it. Without `closeEnabled` the button ignores taps.
Item {
    id: frame

    property Component card: null
    property Component footer: null
    property color closeButtonColor: Theme.palette.closeButton
    property bool closeEnabled: true

    signal close()

    width: Math.min(338, parent ? parent.width - 48 : 338)
    implicitHeight: column.implicitHeight

    Rectangle {
        id: cardMask
        visible: false
        width: cardLoader.width
        height: cardLoader.height
        radius: 28
    }

    Column {
        id: column
        width: parent.width

        // The card is cut to the frame's corner radius of 28, decorations that overhang its
        // edges included. Only where shader effects are drawn: elsewhere the mask would hide
        // the card instead of cutting it.
        Loader {
            id: cardLoader
            width: parent.width
            sourceComponent: frame.card
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
            // The effect is a component of its own; the mask belongs to this frame.
            // qmllint disable unqualified
            layer.effect: OpacityMask {
                maskSource: cardMask
            }
            // qmllint enable unqualified
        }
        Item {
            visible: frame.footer !== null
            width: 1
            height: 12
        }
        Loader {
            width: parent.width
            sourceComponent: frame.footer
        }
        Item {
            width: 1
            height: 14
        }
        Rectangle {
            objectName: "campaignDialogClose"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 34
            height: 34
            radius: 17
            color: frame.closeButtonColor
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/close.svg"
                size: 20
                color: "white"
            }
            MouseArea {
                anchors.fill: parent
                enabled: frame.closeEnabled
                onClicked: frame.close()
            }
        }
    }
}
