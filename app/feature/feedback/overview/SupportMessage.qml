pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// One line of the support chat: a centred caption, an assistant bubble (with its ticked
// features and quick options) or a user bubble, with the time it was written.
Item {
    id: line

    property var message: ({})
    signal optionTapped(string option)

    readonly property int kind: message.kind ?? SupportMessageTypes.System
    readonly property real bubbleMax: width * 0.85 - 48

    implicitHeight: kind === SupportMessageTypes.System ? caption.height : body.height
    height: implicitHeight

    Item {
        id: caption
        visible: line.kind === SupportMessageTypes.System
        width: parent.width
        height: visible ? 20 : 0
        Rectangle { anchors.verticalCenter: parent.verticalCenter; width: (parent.width - captionText.width) / 2 - 8; height: 1; color: Theme.colors.outlineVariant }
        Text {
            id: captionText
            anchors.centerIn: parent
            text: line.message.text || ""
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: 10
        }
        Rectangle { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; width: (parent.width - captionText.width) / 2 - 8; height: 1; color: Theme.colors.outlineVariant }
    }

    Column {
        id: body
        visible: line.kind !== SupportMessageTypes.System
        width: parent.width
        spacing: 6

        Row {
            layoutDirection: line.kind === SupportMessageTypes.User ? Qt.RightToLeft : Qt.LeftToRight
            width: parent.width
            spacing: 8
            Rectangle {
                width: 32
                height: 32
                radius: 16
                color: line.kind === SupportMessageTypes.User ? Theme.palette.neutralLine : Theme.palette.accentTint
                AppSvgIcon {
                    anchors.centerIn: parent
                    assetName: line.kind === SupportMessageTypes.User ? "assets/icons/device-phone.svg" : "assets/icons/fa-headset.svg"
                    size: 16
                    color: line.kind === SupportMessageTypes.User ? Theme.palette.textNeutral : Theme.palette.supportAccent
                }
            }
            Rectangle {
                width: Math.min(line.bubbleMax, bubbleColumn.implicitWidth + 24)
                height: bubbleColumn.height + 20
                radius: 14
                color: line.kind === SupportMessageTypes.User ? Theme.palette.supportSolid : Theme.components.card.color
                border.color: line.kind === SupportMessageTypes.User ? "transparent" : Theme.colors.outlineVariant
                Column {
                    id: bubbleColumn
                    x: 12
                    y: 10
                    width: line.bubbleMax - 24
                    spacing: 6
                    Text {
                        width: Math.min(implicitWidth, parent.width)
                        text: line.message.text || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: line.kind === SupportMessageTypes.User ? "white" : Theme.colors.onSurface
                        font.pixelSize: 14
                    }
                    Repeater {
                        model: line.message.features || []
                        delegate: Text {
                            required property string modelData
                            text: "· " + modelData
                            color: Theme.palette.supportText
                            font.pixelSize: 13
                        }
                    }
                    Text {
                        visible: (line.message.features || []).length > 0
                        width: Math.min(implicitWidth, parent.width)
                        wrapMode: Text.Wrap
                        text: "目前有多种套餐可选，您想了解哪个套餐的具体信息呢？"
                        color: Theme.palette.textNeutral
                        font.pixelSize: 13
                    }
                }
            }
        }
        Flow {
            visible: (line.message.options || []).length > 0
            x: 40
            width: parent.width - 40
            spacing: 8
            Repeater {
                model: line.message.options || []
                delegate: Rectangle {
                    id: chip
                    required property string modelData
                    width: chipText.implicitWidth + 24
                    height: 28
                    radius: 14
                    color: "transparent"
                    border.color: Theme.palette.accentBorder
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: chip.modelData
                        color: Theme.palette.supportText
                        font.pixelSize: 12
                    }
                    TapHandler { onTapped: line.optionTapped(chip.modelData) }
                }
            }
        }
        Text {
            visible: text.length > 0
            x: line.kind === SupportMessageTypes.User ? parent.width - width - 40 : 40
            text: line.message.time || ""
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: 10
        }
    }
}
