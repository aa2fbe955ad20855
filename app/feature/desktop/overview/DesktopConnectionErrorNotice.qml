import QtQuick
import Tavrel.App

// One layer of the home page: the "connection failed" dialog for a new connection error.
// DesktopConnectionErrorNoticeController decides when it shows and with which text; the
// page sets pageOnTop while nothing covers it.
Item {
    id: notice

    property alias pageOnTop: controller.pageOnTop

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
