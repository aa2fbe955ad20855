import QtQuick
import Tavrel.App

// Shows the yes/no questions of BrandDialogs (showBrandConfirmDialog in C++,
// BrandDialogs.confirm(...) in pages) over the whole window. The root window holds one.
// Cancel answers false, the red confirm true; the barrier and Escape answer nothing.
Item {
    id: host

    readonly property var question: BrandDialogs.current
    readonly property bool open: question.id !== undefined

    visible: open
    z: 900

    Component.onCompleted: BrandDialogs.attachHost(host)
    Component.onDestruction: BrandDialogs.detachHost(host)

    function dismiss() { if (host.open) BrandDialogs.answer(host.question.id, undefined) }

    onOpenChanged: if (open) forceActiveFocus()
    Keys.onEscapePressed: host.dismiss()
    Keys.onBackPressed: host.dismiss()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
    }
    MouseArea {
        anchors.fill: parent
        onClicked: host.dismiss()
    }

    BrandDialog {
        anchors.centerIn: parent
        title: host.open ? host.question.title : ""
        message: host.open ? host.question.message : ""
        actions: host.open ? [
            { label: host.question.cancelText, onPressed: function() { BrandDialogs.answer(host.question.id, false) } },
            { label: host.question.confirmText, isPrimary: true, isDestructive: true,
              onPressed: function() { BrandDialogs.answer(host.question.id, true) } }
        ] : []
    }
}
