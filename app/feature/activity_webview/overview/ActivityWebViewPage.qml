import QtQuick
import Tavrel.App

// The campaign route: the campaign runs in a window of its own; this page holds that window,
// shows where it is, and goes when the window is closed. What shows is decided in C++.
HostedWindowPlaceholder {
    id: page

    // The route's ActivityArgs (or its query).
    property var args

    title: controller.title
    view: controller.view
    pageLoading: controller.pageLoading
    errorTitle: controller.errorTitle
    errorMessage: controller.errorMessage
    loadingText: "活动页面正在加载"
    openText: "活动已在独立窗口打开"
    showWindowText: controller.windowShown ? "切换到活动窗口" : "重新显示活动窗口"
    onBack: controller.closeAndPop()
    onRefresh: controller.retry()
    onRetry: controller.retry()
    onShowWindow: controller.showWindow()

    WindowsActivityWebViewPage {
        id: controller
        args: page.args
    }
}
