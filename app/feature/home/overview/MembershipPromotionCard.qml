import QtQuick
import Tavrel.App

// The gold card that invites a user without an active membership to buy one; a tap opens
// the membership page.
Item {
    id: card

    implicitHeight: 84

    Rectangle {
        anchors.fill: face
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: 14
        color: Qt.rgba(0.55, 0.30, 0.07, 0.3)
    }

    Item {
        id: face
        anchors.fill: parent
        anchors.bottomMargin: 4

        // Gradient, highlight, sheen, hairlines and two soft glows; drawn once per size.
        Canvas {
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const w = width, h = height
                ctx.beginPath()
                ctx.roundedRect(0, 0, w, h, 14, 14)
                ctx.clip()
                const g = ctx.createLinearGradient(0, 0, w, h)
                g.addColorStop(0, "#FFF6C7")
                g.addColorStop(0.5, "#E7B44E")
                g.addColorStop(1, "#8B4D12")
                ctx.fillStyle = g
                ctx.fillRect(0, 0, w, h)
                const hl = ctx.createLinearGradient(0, 0, w * 0.58, h * 0.58)
                hl.addColorStop(0, Qt.rgba(1, 1, 1, 0.32))
                hl.addColorStop(1, Qt.rgba(1, 1, 1, 0))
                ctx.fillStyle = hl
                ctx.fillRect(0, 0, w, h)
                ctx.fillStyle = Qt.rgba(1, 1, 1, 0.18)
                ctx.beginPath()
                ctx.moveTo(w * 0.44, 0)
                ctx.lineTo(w * 0.60, 0)
                ctx.lineTo(w * 0.44, h)
                ctx.lineTo(w * 0.28, h)
                ctx.closePath()
                ctx.fill()
                ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.07)
                ctx.lineWidth = 1
                for (let x = -h; x < w; x += 7) {
                    ctx.beginPath()
                    ctx.moveTo(x, h)
                    ctx.lineTo(x + h, 0)
                    ctx.stroke()
                }
                const glows = [[w * 0.12, h * 0.2, h], [w * 0.9, h * 0.9, h * 1.2]]
                for (let i = 0; i < glows.length; ++i) {
                    const rg = ctx.createRadialGradient(glows[i][0], glows[i][1], 0, glows[i][0], glows[i][1], glows[i][2])
                    rg.addColorStop(0, Qt.rgba(1, 0.93, 0.7, 0.28))
                    rg.addColorStop(1, Qt.rgba(1, 0.93, 0.7, 0))
                    ctx.fillStyle = rg
                    ctx.fillRect(0, 0, w, h)
                }
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 0.9, 0.6, 0.6)
        }

        Rectangle {
            id: emblem
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 42
            height: 42
            radius: 21
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.6)
            gradient: Gradient {
                GradientStop { position: 0; color: "#FFF1B8" }
                GradientStop { position: 1; color: "#D99A2B" }
            }
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/crown.svg"
                size: 20
                color: "#7A4A05"
            }
        }

        Column {
            anchors.left: emblem.right
            anchors.leftMargin: 12
            anchors.right: pill.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3

            Text {
                width: parent.width
                text: "开通会员"
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.palette.premiumInk
                font.family: Theme.text.titleMedium.font.family
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                width: parent.width
                text: "全球加速 · 极速稳定 · 不限流量"
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Qt.rgba(0.29, 0.18, 0.02, 0.8)
                font.family: Theme.text.bodySmall.font.family
                font.pixelSize: 12
            }
        }

        Rectangle {
            id: pill
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: pillText.implicitWidth + 20
            height: 28
            radius: 14
            color: Theme.palette.premiumInk
            Text {
                id: pillText
                anchors.centerIn: parent
                text: "立即开通"
                color: "#FFE7A3"
                font.family: Theme.text.labelMedium.font.family
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: "white"
            opacity: area.pressed ? 0.14 : 0
        }

        MouseArea {
            id: area
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: Navigator.pushVip()
        }
    }
}
