import QtQuick
import QtQuick.Controls.Basic

// Each form of a modal surface made outside the primitive: qml_modal_check must find five.
Item {
    id: page

    Popup {}
    Drawer {}

    // A dialog layer of the page's own: its dim, and its click catcher.
    Item {
        anchors.fill: parent
        visible: false
        z: 900
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.54) }
        MouseArea {
            anchors.fill: parent
        }
    }

    ComboBox {
        popup: Menu {}
    }

    // A card's own catcher is no barrier.
    Rectangle {
        width: 100
        height: 100
        MouseArea { anchors.fill: parent }
    }
}
