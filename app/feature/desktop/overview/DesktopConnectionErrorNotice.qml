import QtQuick
import Tavrel.App

// One layer of the home page: the "connection failed" dialog for a new connection error.
// DesktopConnectionErrorNoticeController decides when it shows and with which text, and
// whether anything covers the page: the page names itself, says whether its route is on top
// and whether one of its own layers is up.
Item {
    id: notice

    property alias page: controller.page
    property alias routeOnTop: controller.routeOnTop
    property alias ownLayersOpen: controller.ownLayersOpen
    readonly property bool showing: controller.showing

    anchors.fill: parent
    visible: controller.showing
    z: 900

    DesktopConnectionErrorNoticeController {
        id: controller
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
    }
    MouseArea {
        anchors.fill: parent
        onClicked: controller.dismiss()
    }

    BrandDialog {
        anchors.centerIn: parent
        title: I18n.texts["desktopConnectionError.title"] ?? ""
        message: I18n.texts[controller.textKey] ?? ""
        actions: [
            { label: I18n.texts["common.ok"] ?? "", isPrimary: true, onPressed: function() { controller.dismiss() } }
        ]
    }
}
