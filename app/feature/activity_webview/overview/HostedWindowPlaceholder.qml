import QtQuick
import Tavrel.App

// A hosted page in the main window while its page runs in a window of its own: the bar, and
// under it the loading view, the error view or where the window is, as `view` says. The page
// that uses it holds the window's controller and hands on what it shows and decides.
Rectangle {
    id: page

    property string title: ""
    // "loading", "error" or "status".
    property int view: WebWindowView.Loading
    // The window's document is loading.
    property bool pageLoading: true
    property string errorTitle: ""
    property string errorMessage: ""
    property color errorMessageColor: Theme.colors.error
    // The status view: its text while the document loads and once it is there, the icon once it
    // is there, and the button that brings the window back.
    property string loadingText: ""
    property string openText: ""
    property string openIcon: "assets/icons/open-in-new.svg"
    property string showWindowText: ""

    signal back()
    signal refresh()
    signal retry()
    signal showWindow()

    color: Theme.pageBackground

    // Takes the clicks the page's own controls leave.
    MouseArea {
        anchors.fill: parent
    }

    ActivityWebViewAppBar {
        id: bar
        width: parent.width
        title: page.title
        onBack: page.back()
        onRefresh: page.refresh()
    }

    Item {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        ActivityErrorView {
            anchors.fill: parent
            visible: page.view === WebWindowView.Error
            title: page.errorTitle
            message: page.errorMessage
            messageColor: page.errorMessageColor
            onRetry: page.retry()
        }

        ActivityLoadingView {
            anchors.fill: parent
            visible: page.view === WebWindowView.Loading
        }

        Column {
            anchors.centerIn: parent
            visible: page.view === WebWindowView.Status
            spacing: 16

            AppSvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                assetName: page.pageLoading ? "assets/icons/fa-clock.svg" : page.openIcon
                size: 56
                color: Theme.colors.primary
            }
            Text {
                objectName: "hostedStatus"
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.pageLoading ? page.loadingText : page.openText
                font: Theme.text.bodyLarge.font
                color: Theme.colors.onSurface
            }
            AppButton {
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.showWindowText
                onClicked: page.showWindow()
            }
        }
    }
}
