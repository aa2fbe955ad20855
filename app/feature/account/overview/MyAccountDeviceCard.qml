import QtQuick
import Tavrel.App

// The account page's device card: "登录设备" and, under it, the loading view for at least a
// second while the list loads, then the list's content.
Rectangle {
    id: card

    // A ListPageView value.
    property int view: ListPageView.Loading
    property bool loading: view === ListPageView.Loading
    property var devices: []
    signal retry()
    signal revoke(var id, string name)

    readonly property color divider: Theme.components.dividerColor

    height: column.height + 32
    radius: 16
    color: Theme.components.card.color
    border.width: 1
    border.color: Qt.rgba(divider.r, divider.g, divider.b, 0.5)

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12

        Text {
            text: "登录设备"
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text.bodyMedium.color
        }
        // The brand switcher's own rule (LoadingSwitcherModel): once shown, the loading view
        // stays at least a second.
        LoadingSwitcherModel {
            id: switcher
            isLoading: card.loading
            minimumDuration: 1000
        }
        Item {
            objectName: "my-account-devices-loading"
            visible: switcher.showLoading
            width: parent.width
            height: visible ? 64 : 0
            BrandLoadingIndicator {
                anchors.centerIn: parent
                size: 24
            }
        }
        MyAccountDeviceList {
            visible: !switcher.showLoading
            width: parent.width
            height: visible ? implicitHeight : 0
            view: card.view
            devices: card.devices
            onRetry: card.retry()
            onRevoke: (id, name) => card.revoke(id, name)
        }
    }
}
