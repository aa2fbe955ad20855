import QtQuick
import Tavrel.App

// A hosted page that failed: the title and, where there is one, the detail come from C++.
Rectangle {
    id: view

    property string title: ""
    property string message: ""
    // The detail's colour: the error colour unless the page says otherwise.
    property color messageColor: Theme.colors.error

    signal retry()

    color: Theme.pageBackground

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12

        AppSvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            assetName: "assets/icons/warning.svg"
            size: 56
            color: Theme.colors.error
        }
        Text {
            objectName: "hostedErrorTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: view.title
            font: Theme.text.titleMedium.font
            color: Theme.colors.onSurface
        }
        TextEdit {
            objectName: "hostedErrorMessage"
            width: parent.width
            visible: view.message !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            readOnly: true
            selectByMouse: true
            text: view.message
            font: Theme.text.bodySmall.font
            color: view.messageColor
        }
        AppButton {
            objectName: "hostedRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "重新加载"
            onClicked: view.retry()
        }
    }
}
