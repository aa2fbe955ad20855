import QtQuick
import Tavrel.App

// The dialog of a connection refused for want of membership: "稍后再说" only closes it,
// "立即开通" closes it and asks the page to open the membership page on `group`.
// A tap outside closes it too.
Item {
    id: dialog

    property string message: ""
    // A membership group number, or undefined for the plain membership page.
    property var group: undefined
    property bool opened: false
    readonly property var tokens: BrandDialogTokens.of(Theme.dark)

    signal upgradeRequested(var group)

    function show(text, targetGroup) {
        dialog.message = text
        dialog.group = targetGroup
        dialog.opened = true
    }
    function close() { dialog.opened = false }

    anchors.fill: parent

    // Over the whole window and any popup open there: a refusal that arrives while the drawer
    // is open still shows, and takes the presses.
    WindowLayer {
        shown: dialog.opened
        owner: dialog
        z: 850
        dimColor: Qt.rgba(0, 0, 0, 0.54)
        onEscapePressed: dialog.close()
        onBarrierTapped: dialog.close()

        Item {
            anchors.fill: parent

            BrandDialog {
                anchors.centerIn: parent
                title: "开通 VIP / SVIP"
                message: "开通会员后即可继续使用当前功能。"
                actions: [
                    { label: "稍后再说", onPressed: function() { dialog.close() } },
                    { label: "立即开通", isPrimary: true, onPressed: function() {
                        const target = dialog.group
                        dialog.close()
                        dialog.upgradeRequested(target)
                    } }
                ]

                BrandInfoBox {
                    width: parent ? parent.width : 0
                    title: "温馨提示"
                    Text {
                        width: parent ? parent.width : 0
                        text: dialog.message
                        wrapMode: Text.Wrap
                        color: dialog.tokens.textSecondary
                        font.family: Theme.text.bodySmall.font.family
                        font.pixelSize: 13
                    }
                }
            }
        }
    }
}
