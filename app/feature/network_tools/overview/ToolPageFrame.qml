import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// What every tool page shows around its own body: a spinner while its controller builds the
// tool's service, "加载失败: …" when that failed, and once ready the top bar (the back arrow
// when pushed from the hub, the title, the page's buttons) over the body.
PalettePage {
    id: frame

    // The page's controller: its status picks what shows.
    property ToolPageController controller
    // The bar's title. (`title` is the hub card's, given to every pushed tool and not shown.)
    property string heading
    property string title
    property bool showBack: false
    // Object names for the end-to-end tests: <namePrefix>Progress, <namePrefix>Failure.
    property string namePrefix
    // Busy on a ready page too, while the page loads what it shows first.
    property bool loading: false
    readonly property bool ready: controller !== null && controller.status === ToolPageController.Ready
    // The top bar's buttons, at its right.
    property alias actions: topBar.actions
    // The body lies under the top bar, shown once the page is ready. (A sheet in it sets its
    // `parent` to the page, to measure itself against the whole page.)
    default property alias body: body.data

    signal back()

    colors: FaceATheme

    BusyIndicator {
        objectName: frame.namePrefix + "Progress"
        anchors.centerIn: parent
        visible: (frame.controller !== null && frame.controller.status === ToolPageController.Waiting) || (frame.ready && frame.loading)
        running: visible
    }
    Text {
        objectName: frame.namePrefix + "Failure"
        anchors.centerIn: parent
        visible: frame.controller !== null && frame.controller.status === ToolPageController.Failed
        text: frame.controller ? frame.controller.failureText : ""
        color: FaceATheme.textMain
    }

    ToolTopBar {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        visible: frame.ready
        title: frame.heading
        showBack: frame.showBack
        onBack: frame.back()
    }
    Item {
        id: body
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: frame.ready
    }

    // What the page asks (whether to clear its history), over its sheets.
    ToolQuestionDialog { controller: frame.controller; owner: frame }
    // What the page asked for is shown on the page only: the controller hears when it is left.
    Binding {
        target: frame.controller
        property: "pageShown"
        value: frame.visible
        when: frame.controller !== null
    }
}
