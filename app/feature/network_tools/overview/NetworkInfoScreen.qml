pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The network-information tool: the local and public address with its location, the
// interfaces and four connectivity checks. NetworkInfoController decides; this page lays out.
Rectangle {
    id: screen

    property bool showBack: false
    // Given by the hub like every pushed tool; the page shows its own title.
    property string title

    signal back()

    color: FaceATheme.pageBackground

    NetworkInfoController {
        id: info
        onMessage: (text) => snack.show(text)
    }

    BusyIndicator {
        objectName: "networkInfoProgress"
        anchors.centerIn: parent
        visible: info.status === ToolPageController.Waiting || (info.status === ToolPageController.Ready && info.loading)
        running: visible
    }
    Text {
        objectName: "networkInfoFailure"
        anchors.centerIn: parent
        visible: info.status === ToolPageController.Failed
        text: info.failureText
        color: FaceATheme.textMain
    }

    ToolTopBar {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        visible: info.status === ToolPageController.Ready
        title: "网络信息"
        showBack: screen.showBack
        onBack: screen.back()

        ToolIconButton {
            objectName: "networkInfoRefresh"
            iconName: "refresh"
            tip: "刷新"
            onClicked: info.refresh()
        }
    }

    Flickable {
        id: flick
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: info.status === ToolPageController.Ready && !info.loading
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.DragOverBounds

        ColumnLayout {
            id: column
            x: 16
            y: 8
            width: flick.width - 32
            spacing: 12

            // The local address.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: localRow.implicitHeight + 32
                radius: 12
                color: FaceATheme.surface
                RowLayout {
                    id: localRow
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    AppSvgIcon { assetName: "assets/icons/computer.svg"; size: 26; color: FaceATheme.accentText }
                    Column {
                        Layout.fillWidth: true
                        Text { text: "本机IP地址"; color: FaceATheme.textSecondary }
                        Text { objectName: "networkInfoLocalIp"; text: info.localIpText; textFormat: Text.PlainText; color: FaceATheme.textMain; font.pixelSize: 20; font.bold: true }
                    }
                    ToolIconButton {
                        visible: info.hasLocalIp
                        iconName: "copy"
                        tip: "复制"
                        onClicked: info.copyLocalIp()
                    }
                }
            }

            // The public address and its location.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: publicColumn.implicitHeight + 32
                radius: 12
                color: FaceATheme.surface
                ColumnLayout {
                    id: publicColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        AppSvgIcon { assetName: "assets/icons/fa-globe.svg"; size: 26; color: info.publicIpState === NetworkInfoController.PublicIpPresent ? "#22C55E" : "#F97316" }
                        Column {
                            Layout.fillWidth: true
                            Text { text: "公网IP地址"; color: FaceATheme.textSecondary }
                            Text {
                                objectName: "networkInfoPublicIp"
                                text: info.publicIpText
                                textFormat: Text.PlainText
                                color: info.publicIpState === NetworkInfoController.PublicIpPresent ? FaceATheme.textMain : FaceATheme.textSecondary
                                font.pixelSize: info.publicIpState === NetworkInfoController.PublicIpPresent ? 20 : 14
                                font.bold: info.publicIpState === NetworkInfoController.PublicIpPresent
                            }
                        }
                        ToolIconButton {
                            visible: info.publicIpState === NetworkInfoController.PublicIpPresent
                            iconName: "copy"
                            tip: "复制"
                            onClicked: info.copyPublicIp()
                        }
                    }
                    Rectangle { Layout.fillWidth: true; visible: info.locationRows.length > 0; height: 1; color: FaceATheme.divider }
                    Repeater {
                        model: info.locationRows
                        delegate: RowLayout {
                            id: locationRow
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 8
                            AppSvgIcon { assetName: "assets/icons/" + locationRow.modelData.icon + ".svg"; size: 16; color: FaceATheme.accentText }
                            Text { Layout.preferredWidth: 72; text: locationRow.modelData.label; color: FaceATheme.textSecondary }
                            Text { Layout.fillWidth: true; text: locationRow.modelData.value; textFormat: Text.PlainText; color: FaceATheme.textMain; wrapMode: Text.Wrap }
                        }
                    }
                }
            }

            // The interfaces.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: interfaceColumn.implicitHeight + 32
                radius: 12
                color: FaceATheme.surface
                ColumnLayout {
                    id: interfaceColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        AppSvgIcon { assetName: "assets/icons/link.svg"; size: 16; color: FaceATheme.accentText }
                        Text { Layout.fillWidth: true; text: "网络接口"; color: FaceATheme.textMain; font.bold: true }
                        Text { objectName: "networkInfoInterfaceCount"; text: info.interfaces.length + " 个"; color: FaceATheme.textSecondary }
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        visible: info.interfaces.length === 0
                        text: "未检测到网络接口"
                        color: FaceATheme.textSecondary
                    }
                    Repeater {
                        model: info.interfaces
                        delegate: NetworkInfoInterfaceItem { Layout.fillWidth: true }
                    }
                }
            }

            // The connectivity checks.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: checkColumn.implicitHeight + 32
                radius: 12
                color: FaceATheme.surface
                ColumnLayout {
                    id: checkColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    RowLayout {
                        AppSvgIcon { assetName: "assets/icons/wifi.svg"; size: 16; color: FaceATheme.accentText }
                        Text { text: "连接测试"; color: FaceATheme.textMain; font.bold: true }
                    }
                    Repeater {
                        model: info.connectivity
                        delegate: NetworkInfoConnectivityItem {
                            Layout.fillWidth: true
                            onTapped: (row) => info.testItem(row)
                        }
                    }
                }
            }
        }
    }

    ToolSnackBar { id: snack }
}
