import QtQuick
import Tavrel.App

// One binding row: icon tile, title, status line and the state mark; taps only while unbound
// and bindable (the service binds only a guest account: another account's unbound row shows
// no "去绑定").
Rectangle {
    id: card

    property var icon: null
    property color iconColor: AuthDesign.muted
    property string title: ""
    property string value: ""
    property bool embedded: true
    // Whether an unbound row offers "去绑定".
    property bool bindable: true
    readonly property bool bound: value.length > 0
    signal tapped()

    implicitHeight: 64
    radius: embedded ? 18 : AuthDesign.cardRadius
    color: embedded ? "transparent" : AuthDesign.surface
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
                color: card.bound ? AuthDesign.success : AuthDesign.danger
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
        width: card.bound ? 24 : (card.bindable ? chip.width : 0)
        height: card.bound ? 24 : chip.height
        Rectangle {
            visible: card.bound
            anchors.fill: parent
            radius: 12
            color: AuthDesign.successFill
            border.color: AuthDesign.successBorder
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/check.svg"
                size: 14
                color: AuthDesign.success
            }
        }
        Rectangle {
            id: chip
            objectName: "bindChip"
            visible: !card.bound && card.bindable
            width: chipText.implicitWidth + 20
            height: 26
            radius: 13
            color: AuthDesign.primary
            Text {
                id: chipText
                anchors.centerIn: parent
                text: "去绑定"
                color: AuthDesign.onPrimary
                font.pixelSize: 12
                font.bold: true
            }
        }
    }
    TapHandler {
        enabled: !card.bound && card.bindable
        onTapped: card.tapped()
    }
}
