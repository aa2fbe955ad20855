import QtQuick
import Tavrel.App

// One layer of the home page: the "connection failed" (or "connection dropped") dialog for a
// new connection error; where the chosen line is gone it also offers the region list.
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

    DesktopConnectionErrorNoticeController {
        id: controller
    }

    WindowLayer {
        shown: controller.showing
        owner: notice
        z: 900
        dimColor: Qt.rgba(0, 0, 0, 0.54)
        onBarrierTapped: controller.dismiss()
        // Esc closes it as a tap beside it does: the dialog only tells, nothing waits on it.
        onEscapePressed: controller.dismiss()

        BrandDialog {
            readonly property var okAction: ({
                label: I18n.texts["common.ok"] ?? "", isPrimary: !controller.offersRegionList,
                onPressed: function() { controller.dismiss() }
            })
            readonly property var regionListAction: ({
                label: I18n.texts["desktopConnectionError.chooseRegion"] ?? "", isPrimary: true,
                onPressed: function() { controller.openRegionList() }
            })

            anchors.centerIn: parent
            title: I18n.texts[controller.titleKey] ?? ""
            message: I18n.texts[controller.textKey] ?? ""
            actions: controller.offersRegionList ? [okAction, regionListAction] : [okAction]
        }
    }
}
