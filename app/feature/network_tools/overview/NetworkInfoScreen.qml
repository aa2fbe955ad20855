pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The network-information tool: the local and public address with its location, the
// interfaces and four connectivity checks. NetworkInfoController decides; this page lays out.
ToolPageFrame {
    id: screen

    controller: info
    heading: "网络信息"
    namePrefix: "networkInfo"
    loading: info.loading
    actions: ToolIconButton {
        objectName: "networkInfoRefresh"
        iconName: "refresh"
        tip: "刷新"
        onClicked: info.refresh()
    }

    NetworkInfoController {
        id: info
        onMessage: (text) => snack.show(text)
    }

    ToolPageScroll {
        anchors.fill: parent
        visible: !info.loading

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
        ToolCard {
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                AppSvgIcon { assetName: "assets/icons/fa-globe.svg"; size: 26; color: info.publicIpState === NetworkInfoController.PublicIpPresent ? Theme.palette.success : Theme.palette.caution }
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

        // The interfaces.
        ToolCard {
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

        // The connectivity checks.
        ToolCard {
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

    ToolSnackBar { id: snack }
}
