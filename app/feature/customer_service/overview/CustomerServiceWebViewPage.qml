import QtQuick
import Tavrel.App

// The customer-service page: the conversation runs in its own window ("在线客服"); this page
// holds that window, shows where it is, and goes when the window is closed.
HostedWindowPlaceholder {
    id: page

    // The resolved customer-service address.
    property string url: ""

    title: "在线客服"
    view: controller.view
    pageLoading: controller.pageLoading
    errorTitle: "页面加载失败"
    errorMessage: controller.errorMessage
    errorMessageColor: Theme.colors.onSurfaceVariant
    loadingText: "客服页面正在加载"
    openText: "在线客服已在独立窗口打开"
    openIcon: "assets/icons/fa-headset.svg"
    showWindowText: "切换到客服窗口"
    onBack: controller.closeAndPop()
    onRefresh: controller.reload()
    onRetry: controller.reload()
    onShowWindow: controller.showWindow()

    WindowsCustomerServiceWebViewPage {
        id: controller
        url: page.url
    }
}
