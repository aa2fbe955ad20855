import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The campaign route: the campaign runs in a window of its own; this page holds that window,
// shows where it is, and goes when the window is closed. What shows is decided in C++.
Rectangle {
    id: page

    // The route's ActivityArgs (or its query).
    property var args

    color: Theme.pageBackground

    WindowsActivityWebViewPage {
        id: controller
        args: page.args
    }

    // Takes the clicks the page's own controls leave.
    MouseArea {
        anchors.fill: parent
    }

    ActivityWebViewAppBar {
        id: bar
        width: parent.width
        title: controller.title
        onBack: controller.closeAndPop()
        onRefresh: controller.retry()
    }

    Item {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        ActivityErrorView {
            anchors.fill: parent
            visible: controller.view === WebWindowView.Error
            title: controller.errorTitle
            message: controller.errorMessage
            onRetry: controller.retry()
        }

        ActivityLoadingView {
            anchors.fill: parent
            visible: controller.view === WebWindowView.Loading
        }

        Column {
            anchors.centerIn: parent
            visible: controller.view === WebWindowView.Status
            spacing: 16

            AppSvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                assetName: controller.pageLoading ? "assets/icons/fa-clock.svg" : "assets/icons/open-in-new.svg"
                size: 56
                color: Theme.colors.primary
            }
            Text {
                objectName: "activityStatus"
                anchors.horizontalCenter: parent.horizontalCenter
                text: controller.pageLoading ? "活动页面正在加载" : "活动已在独立窗口打开"
                font: Theme.text.bodyLarge.font
                color: Theme.colors.onSurface
            }
            AppButton {
                anchors.horizontalCenter: parent.horizontalCenter
                text: controller.windowShown ? "切换到活动窗口" : "重新显示活动窗口"
                onClicked: controller.showWindow()
            }
        }
    }
}
