import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Controls as QQC

// Each form of a modal surface made outside the primitive: qml_modal_check must find thirteen.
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

    // Its list is a popup of its own, and so is its menu: two.
    ComboBox {
        popup: Menu {}
    }

    // A brace on a line of its own, a module's own name for it, a tooltip, a window.
    Dialog
    {
    }
    QQC.Popup {}
    ToolTip {}
    Window {}

    // A layer that dims by its opacity, with a tap handler for its catcher: two.
    Rectangle {
        anchors.fill: parent
        visible: false
        color: "black"
        opacity: 0.5
        TapHandler {}
    }

    // A page made over the page.
    Component {
        id: pageComponent
        Item {}
    }
    function openPage() { pageComponent.createObject(page) }

    // A card's own catcher is no barrier.
    Rectangle {
        width: 100
        height: 100
        MouseArea { anchors.fill: parent }
    }
}
