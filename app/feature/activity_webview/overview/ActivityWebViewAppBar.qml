import QtQuick
import QtQuick.Controls.Basic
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

    ToolButton {
        id: backButton
        objectName: "hostedBack"
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        ToolTip.text: "返回"
        ToolTip.visible: hovered
        onClicked: bar.back()
        contentItem: AppSvgIcon {
            assetName: "assets/icons/arrow-back.svg"
            size: 18
            color: Theme.colors.onSurface
        }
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

    ToolButton {
        id: refreshButton
        objectName: "hostedRefresh"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        ToolTip.text: "刷新"
        ToolTip.visible: hovered
        onClicked: bar.refresh()
        contentItem: AppSvgIcon {
            assetName: "assets/icons/refresh.svg"
            size: 18
            color: Theme.colors.onSurface
        }
    }
}
