import QtQuick
import Tavrel.App

// The one-line warning strip of a home notice. A title wider than its room scrolls sideways
// without end; a tap anywhere calls `tapped`.
Rectangle {
    id: banner

    property string text: ""
    readonly property color accent: NoticeStyle.accent(Theme.dark)
    readonly property color textColor: NoticeStyle.text(Theme.dark)

    signal tapped()

    implicitHeight: 46
    radius: 12
    color: NoticeStyle.over(accent, Theme.tint.bannerFill, Theme.components.card.color)
    border.width: 1
    border.color: Qt.rgba(accent.r, accent.g, accent.b, Theme.tint.outline)

    // The accent washed, offset (0, 4), blur 12.
    SoftShadow {
        target: banner
        color: Qt.rgba(banner.accent.r, banner.accent.g, banner.accent.b, Theme.tint.washSoft)
        offsetY: 4
        blur: 12
    }

    Rectangle {
        id: iconBox
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        radius: 9
        color: Qt.rgba(banner.accent.r, banner.accent.g, banner.accent.b, Theme.tint.badgeFill)
        border.width: 1
        border.color: Qt.rgba(banner.accent.r, banner.accent.g, banner.accent.b, 0.12)
        AppSvgIcon {
            anchors.centerIn: parent
            assetName: "assets/icons/warning.svg"
            size: 16
            color: banner.accent
        }
    }

    Item {
        id: line
        anchors.left: iconBox.right
        anchors.leftMargin: 10
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        height: 18
        clip: true

        MarqueeModel {
            id: marquee
            textWidth: label.implicitWidth
            availableWidth: line.width
        }

        property real elapsed
        NumberAnimation on elapsed {
            from: 0
            to: marquee.cycleMs
            duration: marquee.cycleMs
            loops: Animation.Infinite
            running: marquee.scrolls && banner.visible && WindowExposure.exposed
        }

        Row {
            x: marquee.scrolls ? -marquee.offsetAt(line.elapsed) : 0
            anchors.verticalCenter: parent.verticalCenter
            spacing: 56
            Text {
                id: label
                text: banner.text
                color: banner.textColor
                font.pixelSize: 13
                font.weight: Font.Bold
                lineHeight: 1.1
                width: marquee.scrolls ? implicitWidth : line.width
                elide: marquee.scrolls ? Text.ElideNone : Text.ElideRight
            }
            Text {
                visible: marquee.scrolls
                text: banner.text
                color: banner.textColor
                font: label.font
                lineHeight: 1.1
            }
        }
    }

    AppSvgIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        assetName: "assets/icons/chevron-right.svg"
        size: 18
        color: Qt.rgba(banner.textColor.r, banner.textColor.g, banner.textColor.b, 0.42)
    }

    MouseArea {
        anchors.fill: parent
        onClicked: banner.tapped()
    }
}
