pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// One ranked line: name, score badge, verdict, the three figures, its tags and the connect
// button. Everything shown comes ready-made from the controller's card record.
Rectangle {
    id: root
    property var card: ({})
    property bool connecting: false
    signal connectRequested(string id)

    function glyph(icon) {
        const drawing = ({ "speed": "timer", "timer": "hourglass", "trend": "chart-line" })[icon] || "circle-outline"
        return "assets/icons/" + drawing + ".svg"
    }

    objectName: "aiCard_" + (root.card.serverId || "")
    implicitHeight: layout.implicitHeight + 32
    radius: 16
    color: root.card.recommended
           ? Qt.rgba(Theme.colors.primaryContainer.r, Theme.colors.primaryContainer.g, Theme.colors.primaryContainer.b, 0.08)
           : Theme.colors.surface
    border.color: root.card.recommended ? Theme.colors.primary : Theme.colors.outlineVariant
    // What lies under the card: the page it is laid on says (its wash, where it has one).
    property color ground: Theme.colors.background
    // What a rating's words are read against: the card's own fill, or the recommended card's
    // faint tint over its ground. A rating's colour as words takes its readable shade there.
    readonly property color inkGround: root.card.recommended ? Qt.tint(root.ground, root.color) : Theme.colors.surface
    border.width: root.card.recommended ? 1.5 : 1

    Column {
        id: layout
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        // The header.
        Item {
            width: layout.width
            height: 48
            Rectangle {
                id: serverIcon
                width: 44
                height: 44
                radius: 12
                anchors.verticalCenter: parent.verticalCenter
                color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.12)
                AppSvgIcon {
                    anchors.centerIn: parent
                    assetName: "assets/icons/computer.svg"
                    size: 16
                    color: Theme.colors.primary
                }
            }
            Column {
                anchors.left: serverIcon.right
                anchors.leftMargin: 12
                anchors.right: badge.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Row {
                    spacing: 6
                    Text {
                        text: root.card.serverName || ""
                        font.bold: true
                        font.pixelSize: 15
                        elide: Text.ElideRight
                        color: Theme.colors.onSurface
                    }
                    Rectangle {
                        visible: root.card.premium === true
                        anchors.verticalCenter: parent.verticalCenter
                        width: vip.implicitWidth + 10
                        height: vip.implicitHeight + 4
                        radius: 4
                        // The server list's VIP tag: white on the amber read at 1.8:1.
                        color: Theme.palette.noticeFill
                        Text {
                            id: vip
                            anchors.centerIn: parent
                            text: "VIP"
                            font.pixelSize: 10
                            font.bold: true
                            color: Theme.palette.noticeInk
                        }
                    }
                }
                Text {
                    text: root.card.location || ""
                    font.pixelSize: 12
                    color: Theme.colors.onSurfaceVariant
                }
            }
            Rectangle {
                id: badge
                objectName: "aiScore_" + (root.card.serverId || "")
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(scoreColumn.implicitWidth + 20, 52)
                height: scoreColumn.implicitHeight + 8
                radius: height / 2
                property color tone: root.card.ratingColour || "grey"
                // What the figures are read against: the badge's tint over the card.
                readonly property color ground: Qt.tint(root.inkGround, color)
                color: Qt.rgba(tone.r, tone.g, tone.b, 0.1)
                border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.4)
                Column {
                    id: scoreColumn
                    anchors.centerIn: parent
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.card.score || ""
                        font.bold: true
                        font.pixelSize: 16
                        color: Theme.readableShade(badge.tone, badge.ground)
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.card.ratingWord || ""
                        font.pixelSize: 10
                        color: Theme.readableShade(badge.tone, badge.ground)
                    }
                }
            }
        }

        // The verdict.
        Rectangle {
            visible: (root.card.reason || "").length > 0
            width: layout.width
            height: reasonText.implicitHeight + 16
            radius: 8
            color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.06)
            Row {
                x: 10
                y: 8
                spacing: 6
                AppSvgIcon {
                    assetName: "assets/icons/lightbulb.svg"
                    size: 12
                }
                Text {
                    id: reasonText
                    text: root.card.reason || ""
                    font.pixelSize: 12
                    color: Theme.colors.onSurface
                }
            }
        }

        // Speed, latency, load.
        Row {
            width: layout.width
            spacing: 8
            Repeater {
                model: root.card.metrics || []
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    width: (layout.width - 16) / 3
                    height: 64
                    radius: 10
                    property color tone: modelData.colour
                    color: Qt.rgba(tone.r, tone.g, tone.b, 0.08)
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        AppSvgIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            assetName: root.glyph(tile.modelData.icon)
                            size: 14
                            color: tile.tone
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: tile.modelData.value
                            font.bold: true
                            font.pixelSize: 13
                            // Read on the tile's own tint over the card.
                            color: Theme.readableShade(tile.tone, Qt.tint(root.inkGround, tile.color))
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: tile.modelData.label
                            font.pixelSize: 10
                            color: Theme.colors.onSurfaceVariant
                        }
                    }
                }
            }
        }

        // The scenario tags.
        Column {
            visible: (root.card.tags || []).length > 0
            width: layout.width
            spacing: 6
            Text {
                text: "优化场景"
                font.pixelSize: 11
                color: Theme.colors.onSurfaceVariant
            }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: root.card.tags || []
                    delegate: Rectangle {
                        id: chip
                        required property string modelData
                        width: tag.implicitWidth + 14
                        height: tag.implicitHeight + 6
                        radius: height / 2
                        color: Qt.rgba(Theme.colors.primary.r, Theme.colors.primary.g, Theme.colors.primary.b, 0.1)
                        Text {
                            id: tag
                            anchors.centerIn: parent
                            text: chip.modelData
                            font.pixelSize: 11
                            // The violet itself fades into its own wash on the dark cards: read
                            // against the chip's wash over the card's own fill.
                            color: Theme.readableShade(Theme.palette.accentText, Qt.tint(root.inkGround, chip.color))
                        }
                    }
                }
            }
        }

        // Connect: always enabled; a second tap while one runs is ignored by the controller.
        Rectangle {
            id: connectButton
            objectName: "aiConnect_" + (root.card.serverId || "")
            width: layout.width
            height: 44
            radius: 12
            color: root.card.recommended ? Theme.colors.primary : Theme.colors.secondaryContainer
            Row {
                anchors.centerIn: parent
                spacing: 6
                BusyIndicator {
                    visible: root.connecting
                    running: root.connecting
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                }
                AppSvgIcon {
                    visible: root.card.recommended === true && !root.connecting
                    assetName: "assets/icons/star.svg"
                    size: 16
                    color: Theme.colors.onPrimary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: root.card.buttonLabel || ""
                    font.weight: Font.DemiBold
                    color: root.card.recommended ? Theme.colors.onPrimary : Theme.colors.onSurface
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: root.connectRequested(root.card.serverId)
            }
        }
    }
}
