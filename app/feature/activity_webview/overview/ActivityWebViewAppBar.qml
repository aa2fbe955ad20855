import QtQuick
import Tavrel.App

// The bar of a hosted page: back, the title on one line, refresh; a divider below.
Rectangle {
    id: bar

    property string title: ""

    signal back()
    signal refresh()

    height: 48
    color: Theme.components.card.color

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.components.dividerColor
    }

    PageIconButton {
        id: backButton
        objectName: "hostedBack"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        assetName: "assets/icons/arrow-back.svg"
        iconSize: 18
        tooltip: "返回"
        onClicked: bar.back()
    }

    Text {
        objectName: "hostedTitle"
        anchors.left: backButton.right
        anchors.right: refreshButton.left
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Theme.text.bodyLarge.font
        color: Theme.colors.onSurface
    }

    PageIconButton {
        id: refreshButton
        objectName: "hostedRefresh"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        assetName: "assets/icons/refresh.svg"
        iconSize: 18
        tooltip: "刷新"
        onClicked: bar.refresh()
    }
}
