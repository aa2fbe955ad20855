import QtQuick
import Tavrel.App

// An external page on the desktop: it embeds no web view; it names the page, shows its
// address and opens it in the system browser on request, never by itself.
Rectangle {
    id: page

    property string url: ""
    property string title: ""
    // Shown on a layer by the notice sheet: going back asks it to close the layer.
    property bool shownOnLayer: false
    readonly property string shownTitle: initialTitle
    property string initialTitle: ""

    signal back()

    Component.onCompleted: initialTitle = title

    z: 850
    color: Theme.pageBackground

    function goBack() {
        page.back()
        if (!page.shownOnLayer)
            Navigator.pop()
    }

    WebViewPageController {
        id: controller
        url: page.url
        onOpenFailed: failure.restart()
    }

    // Takes the clicks the page's own controls leave.
    MouseArea {
        anchors.fill: parent
    }

    Rectangle {
        id: header
        width: parent.width
        height: 56
        color: Theme.components.card.color

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.components.dividerColor
        }

        Row {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            spacing: 8

            Item {
                width: 32
                height: 32
                AppSvgIcon {
                    anchors.centerIn: parent
                    assetName: "assets/icons/arrow-back.svg"
                    size: 16
                    color: Theme.colors.onSurface
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: page.goBack()
                }
            }
            Text {
                width: parent.width - 32 - 32 - 16
                height: 32
                verticalAlignment: Text.AlignVCenter
                text: page.shownTitle
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.Medium
                color: Theme.colors.onSurface
            }
            Item {
                width: 32
                height: 32
                AppSvgIcon {
                    anchors.centerIn: parent
                    assetName: "assets/icons/refresh.svg"
                    size: 16
                    color: Theme.colors.onSurface
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: controller.open()
                }
            }
        }
    }

    Column {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 28
        spacing: 0

        Item { width: 1; height: Math.max(0, (parent.height - inner.implicitHeight) / 2) }
        Column {
            id: inner
            width: parent.width
            AppSvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                assetName: "assets/icons/open-in-browser.svg"
                size: 48
                color: Theme.colors.primary
            }
            Item { width: 1; height: 16 }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "请在浏览器中打开页面"
                font.pixelSize: Theme.text.titleMedium.size
                font.weight: Theme.text.titleMedium.weight
                color: Theme.text.titleMedium.color
            }
            Item { width: 1; height: 8 }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: controller.displayAddress
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 3
                elide: Text.ElideRight
                font.pixelSize: Theme.text.bodySmall.size
                color: Theme.text.bodySmall.color
            }
            Item { width: 1; height: 20 }
            AppButton {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "打开页面"
                enabled: controller.valid
                onClicked: controller.open()
            }
        }
    }

    // "无法打开页面" for 4 s at the bottom of the window.
    Rectangle {
        id: message
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: messageText.implicitWidth + 32
        height: 40
        radius: 8
        color: "#E6111827"
        visible: failure.running
        Text {
            id: messageText
            anchors.centerIn: parent
            text: "无法打开页面"
            color: "white"
            font.pixelSize: 14
        }
    }
    Timer {
        id: failure
        interval: 4000
    }
}
