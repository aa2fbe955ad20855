import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// One sample server: badge, name with its tags, latency, load and quality, and "连接".
Rectangle {
    id: card

    // {name, code, badgeColour, recommended, premium, latency, latencyInk, load, loadInk, quality}
    property var server: ({})
    signal connectRequested()

    height: 76
    radius: 12
    color: Theme.colors.surface
    border.width: 1
    border.color: Theme.colors.outlineVariant

    TapHandler {
        onTapped: card.connectRequested()
    }

    Rectangle {
        id: badge
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 28
        radius: 6
        color: card.server.badgeColour
        Text {
            anchors.centerIn: parent
            text: card.server.code
            color: "white"
            font.bold: true
        }
    }

    Column {
        anchors.left: badge.right
        anchors.leftMargin: 12
        anchors.right: connectButton.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Row {
            spacing: 6
            Text {
                text: card.server.name
                font.bold: true
                font.pixelSize: 15
                color: Theme.colors.onSurface
            }
            Rectangle {
                visible: card.server.recommended === true
                width: recommendedTag.implicitWidth + 10
                height: 18
                radius: 4
                color: Theme.palette.metricPositiveTint
                Text {
                    id: recommendedTag
                    anchors.centerIn: parent
                    text: "推荐"
                    font.pixelSize: 11
                    color: Theme.palette.metricPositiveText
                }
            }
            Rectangle {
                visible: card.server.premium === true
                width: vipTag.implicitWidth + 10
                height: 18
                radius: 4
                color: Theme.palette.noticeFill
                Text {
                    id: vipTag
                    anchors.centerIn: parent
                    text: "VIP"
                    font.pixelSize: 11
                    color: Theme.palette.noticeInk
                }
            }
        }
        Row {
            spacing: 12
            Text {
                text: "延迟 " + card.server.latency
                font.pixelSize: 12
                color: Theme.palette[card.server.latencyInk]
            }
            Text {
                text: "负载 " + card.server.load
                font.pixelSize: 12
                color: Theme.palette[card.server.loadInk]
            }
            Text {
                text: "质量 " + card.server.quality
                font.pixelSize: 12
                color: Theme.palette.metricPrimaryText
            }
        }
    }

    AppButton {
        id: connectButton
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: "连接"
        onClicked: card.connectRequested()
    }
}
