import QtQuick
import Tavrel.App

// One active membership as a metallic card in its tier's colours: the crown emblem, the
// name, the expiry (or "享永久会员特权") and a "生效中"/"永久" pill. A tap calls `tapped`.
Item {
    id: card

    // {isPermanent, groupId, displayText, expiryText}
    property var membership: ({})
    property bool compact: false
    readonly property var cardStyle: VipCardActions.style(membership.groupId !== undefined ? membership.groupId : 0)
    readonly property bool permanent: membership.isPermanent === true

    signal tapped()

    implicitHeight: compact ? 64 : 84

    onCardStyleChanged: metal.requestPaint()
    onCompactChanged: metal.requestPaint()

    // Shadow under the card.
    Rectangle {
        anchors.fill: face
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: 14
        color: card.cardStyle.shadow
        opacity: 0.5
    }

    Item {
        id: face
        anchors.fill: parent
        anchors.bottomMargin: 4

        // Gradient, highlight, sheen, hairlines and the shaded corner; repainted only when
        // the tier or the size changes.
        Canvas {
            id: metal
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const s = card.cardStyle
                const w = width, h = height, r = 14
                ctx.beginPath()
                ctx.roundedRect(0, 0, w, h, r, r)
                ctx.clip()
                const g = ctx.createLinearGradient(0, 0, w, h)
                g.addColorStop(0, s.gradientStart)
                g.addColorStop(0.5, s.gradientMiddle)
                g.addColorStop(1, s.gradientEnd)
                ctx.fillStyle = g
                ctx.fillRect(0, 0, w, h)
                // A white highlight from the top left, gone by 58 % of the card.
                const hl = ctx.createLinearGradient(0, 0, w * 0.58, h * 0.58)
                hl.addColorStop(0, Qt.rgba(1, 1, 1, s.highlightOpacity))
                hl.addColorStop(1, Qt.rgba(1, 1, 1, 0))
                ctx.fillStyle = hl
                ctx.fillRect(0, 0, w, h)
                // A diagonal sheen band.
                ctx.save()
                ctx.fillStyle = s.sheen
                ctx.beginPath()
                ctx.moveTo(w * 0.42, 0)
                ctx.lineTo(w * 0.58, 0)
                ctx.lineTo(w * 0.42, h)
                ctx.lineTo(w * 0.26, h)
                ctx.closePath()
                ctx.fill()
                ctx.restore()
                // Fine diagonal hairlines.
                const step = card.compact ? 8 : 7
                ctx.strokeStyle = s.hairline
                ctx.lineWidth = 1
                for (let x = -h; x < w; x += step) {
                    ctx.beginPath()
                    ctx.moveTo(x, h)
                    ctx.lineTo(x + h, 0)
                    ctx.stroke()
                }
                // A soft shade in the lower right corner.
                const shade = ctx.createRadialGradient(w, h, 0, w, h, h * 1.4)
                shade.addColorStop(0, s.cornerShade)
                shade.addColorStop(1, Qt.rgba(0, 0, 0, 0))
                ctx.fillStyle = shade
                ctx.fillRect(0, 0, w, h)
            }
        }

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: "transparent"
            border.width: 1
            border.color: card.cardStyle.border
        }

        // The crown emblem.
        Rectangle {
            id: emblem
            x: card.compact ? 12 : 16
            anchors.verticalCenter: parent.verticalCenter
            width: card.compact ? 32 : 40
            height: width
            radius: width / 2
            border.width: 1
            border.color: card.cardStyle.emblemBorder
            gradient: Gradient {
                GradientStop { position: 0; color: card.cardStyle.emblemOuterStart }
                GradientStop { position: 1; color: card.cardStyle.emblemOuterEnd }
            }
            Rectangle {
                anchors.centerIn: parent
                width: parent.width - 8
                height: width
                radius: width / 2
                gradient: Gradient {
                    GradientStop { position: 0; color: card.cardStyle.emblemInnerStart }
                    GradientStop { position: 1; color: card.cardStyle.emblemInnerEnd }
                }
            }
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/crown.svg"
                size: card.compact ? 15 : 19
                color: card.cardStyle.crown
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
                text: card.membership.displayText !== undefined ? card.membership.displayText : ""
                elide: Text.ElideRight
                maximumLineCount: 1
                color: card.cardStyle.title
                font.family: Theme.text.titleMedium.font.family
                font.pixelSize: card.compact ? 14 : 16
                font.bold: true
            }
            Text {
                width: parent.width
                text: card.permanent ? "享永久会员特权" : "到期：" + (card.membership.expiryText !== undefined ? card.membership.expiryText : "")
                elide: Text.ElideRight
                maximumLineCount: 1
                color: card.cardStyle.subtitle
                font.family: Theme.text.bodySmall.font.family
                font.pixelSize: card.compact ? 11 : 12
            }
        }

        Rectangle {
            id: pill
            anchors.right: parent.right
            anchors.rightMargin: card.compact ? 12 : 16
            anchors.verticalCenter: parent.verticalCenter
            width: pillText.implicitWidth + 18
            height: card.compact ? 22 : 26
            radius: height / 2
            color: card.cardStyle.pillFill
            border.width: 1
            border.color: card.cardStyle.pillBorder
            Text {
                id: pillText
                anchors.centerIn: parent
                text: card.permanent ? "永久" : "生效中"
                color: card.cardStyle.pillText
                font.family: Theme.text.labelSmall.font.family
                font.pixelSize: card.compact ? 11 : 12
                font.weight: Font.DemiBold
            }
        }

        // The ink ripple of a tap.
        Rectangle {
            id: ink
            anchors.fill: parent
            radius: 14
            color: "white"
            opacity: area.pressed ? 0.14 : 0
            Behavior on opacity {
                NumberAnimation { duration: 150 }
            }
        }

        MouseArea {
            id: area
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: card.tapped()
        }
    }
}
