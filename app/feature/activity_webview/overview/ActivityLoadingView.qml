import QtQuick
import Tavrel.App

// A hosted page while its window is being made.
Rectangle {
    color: Theme.pageBackground

    Column {
        anchors.centerIn: parent
        spacing: 12

        BrandLoadingIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 34
            logoSize: 23
            strokeWidth: 2
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "正在加载..."
            font: Theme.text.bodyMedium.font
            color: Theme.colors.onSurfaceVariant
        }
    }
}
