import QtQuick
import Tavrel.App

// One row of the face B drawer: icon, title, and a loading indicator or the badge and chevron.
Item {
    id: tile
    property string icon: ""
    property string glyph: ""
    property string title: ""
    property string badge: ""
    property bool tileEnabled: true
    property bool loading: false
    property color textColor: "black"
    property color subText: "gray"
    signal activated()

    implicitHeight: 44
    opacity: tileEnabled ? 1 : 0.6

    Item {
        id: iconBox
        x: 16
        width: 18
        height: 18
        anchors.verticalCenter: parent.verticalCenter
        AppSvgIcon {
            visible: tile.icon !== ""
            assetName: tile.icon
            size: 18
            color: tile.textColor
        }
        Text {
            visible: tile.icon === ""
            anchors.centerIn: parent
            text: tile.glyph
            font.pixelSize: 16
            color: tile.textColor
        }
    }
    Text {
        anchors.left: iconBox.right
        anchors.leftMargin: 14
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        elide: Text.ElideRight
        text: tile.title
        font.pixelSize: 15
        color: tile.textColor
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        BrandLoadingIndicator {
            visible: tile.loading
            size: 18
            logoSize: 12
        }
        Rectangle {
            objectName: "menu-badge"
            visible: !tile.loading && tile.badge !== ""
            anchors.verticalCenter: parent.verticalCenter
            height: 16
            width: Math.max(16, badgeText.implicitWidth + 8)
            radius: 8
            color: Theme.palette.metricNegativeSolid
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: tile.badge
                font.pixelSize: 10
                color: Theme.palette.onAccent
            }
        }
        AppSvgIcon {
            visible: !tile.loading
            anchors.verticalCenter: parent.verticalCenter
            assetName: "assets/icons/chevron-right.svg"
            size: 16
            color: tile.subText
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: tile.tileEnabled && !tile.loading
        onClicked: tile.activated()
    }
}
