pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// This machine's device, network, WLAN and mobile-network facts; "-" where a fact does not
// exist here. SystemInfoController decides.
PalettePage {
    id: page

    colors: PagePalette

    SystemInfoController {
        id: controller
    }

    SpeedTestTitleBar {
        id: bar
        width: parent.width
        title: "系统信息"
        SpeedTestIconButton {
            objectName: "system-info-refresh"
            icon: "refresh"
            tip: "刷新"
            onTapped: controller.refresh()
        }
    }

    BrandLoadingIndicator {
        anchors.centerIn: parent
        visible: controller.view === ListPageView.Loading
    }
    Column {
        anchors.centerIn: parent
        visible: controller.view === ListPageView.Error
        spacing: 8
        AppSvgIcon { anchors.horizontalCenter: parent.horizontalCenter; assetName: "assets/icons/warning.svg"; size: 56; color: Theme.palette.metricNegative }
        Text { text: "无法获取系统信息"; color: PagePalette.textSecondary; font.pixelSize: 14 }
    }

    Flickable {
        id: scroll
        visible: controller.view === ListPageView.List
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.height + 32
        clip: true

        Column {
            id: column
            x: 16
            y: 16
            width: scroll.width - 32
            spacing: 14

            Repeater {
                model: controller.sections
                delegate: Rectangle {
                    id: sectionCard
                    required property var modelData
                    width: column.width
                    height: sectionColumn.height
                    radius: 12
                    color: PagePalette.surface
                    border.color: PagePalette.divider
                    clip: true
                    Column {
                        id: sectionColumn
                        width: parent.width
                        Rectangle {
                            width: parent.width
                            height: 44
                            color: sectionCard.modelData.tint
                            Text {
                                x: 16
                                anchors.verticalCenter: parent.verticalCenter
                                text: sectionCard.modelData.title
                                font.pixelSize: 15
                                font.bold: true
                                color: PagePalette[sectionCard.modelData.ink]
                            }
                        }
                        Repeater {
                            model: sectionCard.modelData.rows
                            delegate: Item {
                                id: infoRow
                                required property var modelData
                                required property int index
                                width: sectionColumn.width
                                height: 44
                                Rectangle { visible: infoRow.index > 0; x: 16; width: parent.width - 32; height: 1; color: PagePalette.divider }
                                Text {
                                    x: 16
                                    width: 90
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: infoRow.modelData.label
                                    color: PagePalette.textSecondary
                                    font.pixelSize: 14
                                }
                                Text {
                                    x: 110
                                    width: parent.width - 110 - (copyButton.visible ? 48 : 16)
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: infoRow.modelData.value
                                    elide: Text.ElideRight
                                    color: infoRow.modelData.valueColor.length > 0 ? infoRow.modelData.valueColor : PagePalette.textMain
                                    font.pixelSize: 14
                                    font.weight: Font.Medium
                                }
                                SpeedTestIconButton {
                                    id: copyButton
                                    objectName: "system-info-copy-" + infoRow.modelData.label
                                    visible: infoRow.modelData.copyable
                                    anchors.right: parent.right
                                    anchors.rightMargin: 6
                                    anchors.verticalCenter: parent.verticalCenter
                                    icon: "copy"
                                    tip: "复制"
                                    onTapped: controller.copy(infoRow.modelData.value)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
