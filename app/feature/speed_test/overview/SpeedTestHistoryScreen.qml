pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The stored speed test runs: filter by type, averages over all runs, a card per run with its
// details in a sheet, and clearing after a confirmation. SpeedTestHistoryController decides.
PalettePage {
    id: page

    colors: PagePalette

    SpeedTestHistoryController {
        id: controller
    }

    SpeedTestTitleBar {
        id: bar
        width: parent.width
        title: "测速记录"
        SpeedTestIconButton {
            objectName: "speed-test-history-clear"
            visible: controller.hasRecords
            icon: "delete-forever"
            tip: "清除所有记录"
            onTapped: controller.requestClear()
        }
    }

    Flickable {
        id: scroll
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: column.height + 32
        clip: true

        Column {
            id: column
            x: 16
            y: 12
            width: scroll.width - 32
            spacing: 12

            Flow {
                width: parent.width
                spacing: 8
                SpeedTestChip {
                    text: "全部"
                    selected: controller.filter === -1
                    onTapped: controller.tapFilter(-1)
                }
                Repeater {
                    model: controller.types
                    delegate: SpeedTestChip {
                        required property var modelData
                        text: modelData.label
                        selected: controller.filter === modelData.value
                        onTapped: controller.tapFilter(modelData.value)
                    }
                }
            }

            SpeedTestCard {
                width: parent.width
                visible: controller.hasShownRecords
                Text {
                    text: controller.statsTitle
                    color: PagePalette.textMain
                    font.pixelSize: 15
                    font.bold: true
                }
                Row {
                    width: parent.width
                    spacing: 8
                    SpeedTestMetricTile { width: (parent.width - 16) / 3; title: "平均下载"; icon: "arrow-down"; tint: PagePalette.download; value: controller.averageDownload }
                    SpeedTestMetricTile { width: (parent.width - 16) / 3; title: "平均上传"; icon: "arrow-up"; tint: PagePalette.upload; value: controller.averageUpload }
                    SpeedTestMetricTile { width: (parent.width - 16) / 3; title: "平均延迟"; icon: "speed"; tint: PagePalette.latency; value: controller.averagePing }
                }
            }

            BrandLoadingIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: controller.view === ListPageView.Loading
            }

            Column {
                visible: controller.view === ListPageView.Empty
                width: parent.width
                spacing: 8
                topPadding: 40
                AppSvgIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    assetName: "assets/icons/fa-clock.svg"
                    size: 64
                    color: PagePalette.textSecondary
                }
                Text { objectName: "speed-test-history-empty-title"; anchors.horizontalCenter: parent.horizontalCenter; text: controller.emptyTitle; color: PagePalette.textMain; font.pixelSize: 16 }
                Text { objectName: "speed-test-history-empty-hint"; anchors.horizontalCenter: parent.horizontalCenter; text: controller.emptyHint; color: PagePalette.textSecondary; font.pixelSize: 13 }
            }

            Repeater {
                model: controller.view === ListPageView.List ? controller.cards : []
                delegate: SpeedTestCard {
                    id: card
                    required property var modelData
                    width: column.width
                    spacing: 10
                    Item {
                        width: parent.width
                        height: 24
                        Rectangle {
                            height: 24
                            width: typeText.implicitWidth + 16
                            radius: 12
                            color: Qt.rgba(0.13, 0.59, 0.95, 0.14)
                            Text { id: typeText; anchors.centerIn: parent; text: card.modelData.typeLabel; color: PagePalette.accentText; font.pixelSize: 12 }
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: card.modelData.time
                            color: PagePalette.textSecondary
                            font.pixelSize: 12
                        }
                    }
                    Row {
                        width: parent.width
                        Repeater {
                            model: [
                                { title: "下载", value: card.modelData.download, tint: PagePalette.download },
                                { title: "上传", value: card.modelData.upload, tint: PagePalette.upload },
                                { title: "Ping", value: card.modelData.ping, tint: PagePalette.latency }
                            ]
                            delegate: Column {
                                id: metric
                                required property var modelData
                                width: card.width / 3 - 11
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: metric.modelData.value; color: metric.modelData.tint; font.pixelSize: 14; font.bold: true }
                                Text { anchors.horizontalCenter: parent.horizontalCenter; text: metric.modelData.title; color: PagePalette.textSecondary; font.pixelSize: 12 }
                            }
                        }
                    }
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        text: card.modelData.server
                        color: PagePalette.textSecondary
                        font.pixelSize: 12
                    }
                    TapHandler {
                        onTapped: sheet.show(controller.details(card.modelData.index))
                    }
                }
            }
        }
    }

    // The details sheet of one record.
    WindowLayer {
        id: sheet
        property var rows: []
        function show(r) { rows = r; open() }
        owner: page
        dimColor: "#66000000"
        onBarrierTapped: sheet.close()
        onEscapePressed: sheet.close()
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Math.min(parent.height, sheetColumn.height + 40)
            radius: 16
            color: PagePalette.surface
            // Taps on the sheet stay on it.
            MouseArea { anchors.fill: parent }
            Flickable {
                anchors.fill: parent
                anchors.margins: 20
                contentHeight: sheetColumn.height
                clip: true
                Column {
                    id: sheetColumn
                    width: parent.width
                    spacing: 6
                    Row {
                        spacing: 8
                        AppSvgIcon { assetName: "assets/icons/fa-info-circle.svg"; size: 18; color: Theme.palette.metricPrimary }
                        Text { text: "测速详情"; font.pixelSize: 17; font.bold: true; color: PagePalette.textMain }
                    }
                    Repeater {
                        model: sheet.rows
                        delegate: Row {
                            id: detail
                            required property var modelData
                            spacing: 8
                            Text { width: 90; text: detail.modelData.label; color: PagePalette.textSecondary; font.pixelSize: 14 }
                            Text { width: sheetColumn.width - 98; text: detail.modelData.value; color: PagePalette.textMain; font.pixelSize: 14; wrapMode: Text.WrapAnywhere }
                        }
                    }
                    SpeedTestButton {
                        width: parent.width
                        text: "关闭"
                        onTapped: sheet.close()
                    }
                }
            }
        }
    }
}
