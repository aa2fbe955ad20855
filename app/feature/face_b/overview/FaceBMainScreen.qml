pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// Face B's root page: the home page as its body and the start-side drawer, the navigation hub.
// The drawer's contents (FaceBMainScreenDrawer) exist only while it shows.
Item {
    id: screen

    // The customer-service failure toast outlives the drawer, which closes before the address
    // is ready.
    CustomerServiceToastListener {}

    HomePage {
        id: home
        anchors.fill: parent
        drawerOpen: drawer.visible
        onMenuRequested: drawer.open()
    }

    ModalDrawer {
        id: drawer
        objectName: "app-drawer"
        edge: Qt.LeftEdge
        width: Math.min(screen.width * 0.84, 336)
        height: screen.height
        padding: 0

        background: Item {
            // Rounded on the content side only.
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Theme.pageBackground
            }
            Rectangle {
                width: 20
                height: parent.height
                color: Theme.pageBackground
            }
        }

        // The contents exist only while the drawer shows. (A Repeater of one, not a Loader:
        // the Loader of this Qt version refuses components of a bound file.)
        contentItem: Item {
            Repeater {
                model: drawer.visible ? 1 : 0
                delegate: FaceBMainScreenDrawer {
                    anchors.fill: parent
                    onCloseRequested: drawer.close()
                }
            }
        }
    }
}
