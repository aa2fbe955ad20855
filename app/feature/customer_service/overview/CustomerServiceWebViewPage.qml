import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The customer-service page: the conversation runs in its own window ("在线客服"); this page
// holds that window, shows where it is, and goes when the window is closed.
Rectangle {
    id: page

    // The resolved customer-service address.
    property string url: ""

    color: Theme.pageBackground

    WindowsCustomerServiceWebViewPage {
        id: controller
        url: page.url
    }

    // Takes the clicks the page's own controls leave.
    MouseArea {
        anchors.fill: parent
    }

    ActivityWebViewAppBar {
        id: bar
        width: parent.width
        title: "在线客服"
        onBack: controller.closeAndPop()
        onRefresh: controller.reload()
    }

    Item {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        ActivityLoadingView {
            anchors.fill: parent
            visible: controller.view === WebWindowView.Loading
        }

        Rectangle {
            anchors.fill: parent
            visible: controller.view === WebWindowView.Error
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
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "页面加载失败"
                    font: Theme.text.titleMedium.font
                    color: Theme.colors.onSurface
                }
                Text {
                    objectName: "customerServiceError"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: controller.errorMessage
                    font: Theme.text.bodySmall.font
                    color: Theme.colors.onSurfaceVariant
                }
                AppButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "重新加载"
                    onClicked: controller.reload()
                }
            }
        }

        Column {
            anchors.centerIn: parent
            visible: controller.view === WebWindowView.Status
            spacing: 16

            AppSvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                assetName: controller.pageLoading ? "assets/icons/fa-clock.svg" : "assets/icons/fa-headset.svg"
                size: 56
                color: Theme.colors.primary
            }
            Text {
                objectName: "customerServiceStatus"
                anchors.horizontalCenter: parent.horizontalCenter
                text: controller.pageLoading ? "客服页面正在加载" : "在线客服已在独立窗口打开"
                font: Theme.text.bodyLarge.font
                color: Theme.colors.onSurface
            }
            AppButton {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "切换到客服窗口"
                onClicked: controller.showWindow()
            }
        }
    }
}
