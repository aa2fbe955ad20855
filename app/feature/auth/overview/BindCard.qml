import QtQuick
import Tavrel.App

// One binding row: icon tile, title, status line and the state mark; taps only while unbound.
Rectangle {
    id: card

    property var icon: null
    property color iconColor: "#FF64748B"
    property string title: ""
    property string value: ""
    property bool embedded: true
    readonly property bool bound: value.length > 0
    signal tapped()

    implicitHeight: 64
    radius: embedded ? 18 : AuthDesign.cardRadius
    color: embedded ? "transparent" : "#FFFFFFFF"
    border.color: embedded ? "transparent" : AuthDesign.hairline

    Rectangle {
        id: tile
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 38
        height: 38
        radius: 13
        color: AuthDesign.tint
        border.color: AuthDesign.hairline
        AppSvgIcon {
            anchors.centerIn: parent
            preset: card.icon
            size: 19
            color: card.iconColor
            visible: card.icon !== null
        }
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: mark.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text {
            width: parent.width
            text: card.title
            color: AuthDesign.ink
            font.pixelSize: 15
            font.bold: true
            elide: Text.ElideRight
        }
        Row {
            spacing: 6
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: card.bound ? "#FF16A34A" : "#FFDC2626"
            }
            Text {
                // One line: a long bound value is cut with an ellipsis.
                width: Math.min(implicitWidth, texts.width - 12)
                text: card.bound ? "已绑定：" + card.value : "未绑定"
                color: AuthDesign.muted
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
    }
    Item {
        id: mark
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: card.bound ? 24 : chip.width
        height: card.bound ? 24 : chip.height
        Rectangle {
            visible: card.bound
            anchors.fill: parent
            radius: 12
            color: "#FFECFDF5"
            border.color: "#FFBBF7D0"
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/check.svg"
                size: 14
                color: "#FF16A34A"
            }
        }
        Rectangle {
            id: chip
            visible: !card.bound
            width: chipText.implicitWidth + 20
            height: 26
            radius: 13
            color: "#FF202636"
            Text {
                id: chipText
                anchors.centerIn: parent
                text: "去绑定"
                color: "#FFFFFFFF"
                font.pixelSize: 12
                font.bold: true
            }
        }
    }
    TapHandler {
        enabled: !card.bound
        onTapped: card.tapped()
    }
}
