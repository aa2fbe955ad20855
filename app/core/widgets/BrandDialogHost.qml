import QtQuick
import Tavrel.App

// Shows the yes/no questions of BrandDialogs (showBrandConfirmDialog in C++,
// BrandDialogs.confirm(...) in pages) over the whole window, above any open popup (a question
// asked from the drawer shows over it). The root window holds one.
// Cancel answers false, the red confirm true; the barrier and Escape answer nothing.
Item {
    id: host

    readonly property var question: BrandDialogs.current
    readonly property bool asking: question.id !== undefined

    visible: asking

    Component.onCompleted: BrandDialogs.attachHost(host)
    Component.onDestruction: BrandDialogs.detachHost(host)

    function dismiss() { if (host.asking) BrandDialogs.answer(host.question.id, undefined) }

    WindowLayer {
        shown: host.asking
        z: 900
        dimColor: Qt.rgba(0, 0, 0, 0.54)
        onBarrierTapped: host.dismiss()

        // Built while a question is asked: a window that asks none pays nothing for it.
        Loader {
            anchors.fill: parent
            focus: true
            active: host.asking
            sourceComponent: questionCard
        }
        // The component reads this file's ids, which outlive what it builds.
        // qmllint disable unqualified
        Component {
            id: questionCard
            Item {
                anchors.fill: parent
                focus: true
                Keys.onEscapePressed: host.dismiss()
                Keys.onBackPressed: host.dismiss()

                BrandDialog {
                    anchors.centerIn: parent
                    title: host.asking ? host.question.title : ""
                    message: host.asking ? host.question.message : ""
                    actions: host.asking ? [
                        { label: host.question.cancelText, onPressed: function() { BrandDialogs.answer(host.question.id, false) } },
                        { label: host.question.confirmText, isPrimary: true, isDestructive: true,
                          onPressed: function() { BrandDialogs.answer(host.question.id, true) } }
                    ] : []
                }
            }
        }
        // qmllint enable unqualified
    }
}
