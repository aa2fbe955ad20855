import QtQuick
import Tavrel.App

// The membership page's failed load: a way to try again.
Item {
    id: view

    signal retry()

    Column {
        anchors.centerIn: parent
        spacing: 10
        AppSvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            assetName: "assets/icons/warning.svg"
            size: 48
            color: Theme.colors.onSurfaceVariant
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "加载失败"
            font.pixelSize: 18
            font.weight: Font.Bold
            color: Theme.text.bodyMedium.color
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "请检查网络连接后重试"
            font: Theme.text.bodyMedium.font
            color: Theme.colors.onSurfaceVariant
        }
        AppButton {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "重新加载"
            onClicked: view.retry()
        }
    }
}
