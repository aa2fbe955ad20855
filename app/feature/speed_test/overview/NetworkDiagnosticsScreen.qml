pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// Latency, jitter and loss of TCP connects to a typed server, each rated.
// NetworkDiagnosticsController decides.
PalettePage {
    id: page

    colors: PagePalette

    NetworkDiagnosticsController {
        id: controller
    }

    SpeedTestTitleBar {
        id: bar
        width: parent.width
        title: "网络诊断"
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
            y: 16
            width: scroll.width - 32
            spacing: 14

            Rectangle {
                width: parent.width
                height: infoColumn.height + 24
                radius: 12
                color: Qt.rgba(0.13, 0.59, 0.95, 0.14)
                Row {
                    x: 12
                    y: 12
                    spacing: 10
                    AppSvgIcon { assetName: "assets/icons/fa-info-circle.svg"; size: 22; color: Theme.palette.metricPrimary }
                    Column {
                        id: infoColumn
                        width: column.width - 58
                        spacing: 4
                        Text { text: "网络诊断工具"; font.pixelSize: 15; font.bold: true; color: PagePalette.textMain }
                        Text { width: parent.width; wrapMode: Text.Wrap; text: "测试网络延迟、抖动和丢包率，帮助诊断网络问题"; font.pixelSize: 13; color: PagePalette.textSecondary }
                    }
                }
            }

            Text { text: "测试服务器"; font.pixelSize: 15; font.bold: true; color: PagePalette.textMain }
            TextField {
                objectName: "diagnostics-server"
                width: parent.width
                placeholderText: "输入服务器地址或IP"
                placeholderTextColor: PagePalette.placeholder
                text: controller.server
                onTextEdited: controller.server = text
                leftPadding: 14
                background: Rectangle { radius: 10; color: PagePalette.surface; border.color: PagePalette.divider }
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: "常用服务器：8.8.8.8 (Google)、1.1.1.1 (Cloudflare)、223.5.5.5 (国内)"
                font.pixelSize: 12
                color: PagePalette.textSecondary
            }
            SpeedTestButton {
                width: parent.width
                enabled: !controller.busy
                busy: controller.busy
                text: controller.busy ? "诊断中..." : "开始诊断"
                onTapped: controller.start()
            }
            // Why the last run gave no result; in the page, below its button, not over its bar.
            Text {
                objectName: "diagnosticsFailure"
                width: parent.width
                visible: controller.failure.length > 0
                wrapMode: Text.Wrap
                text: controller.failure
                font.pixelSize: 13
                color: PagePalette.danger
            }

            Text { visible: controller.hasResult; text: "诊断结果"; font.pixelSize: 16; font.bold: true; color: PagePalette.textMain }
            Repeater {
                model: controller.cards
                delegate: Rectangle {
                    id: metric
                    required property var modelData
                    readonly property color ink: PagePalette.markInk(metric.modelData.color, PagePalette.surface)
                    width: column.width
                    height: metricColumn.height + 28
                    radius: 12
                    color: PagePalette.surface
                    border.color: metric.modelData.border
                    Column {
                        id: metricColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 8
                        Row {
                            spacing: 12
                            Rectangle {
                                width: 40; height: 40; radius: 10
                                color: metric.modelData.tint
                                AppSvgIcon { anchors.centerIn: parent; assetName: "assets/icons/speed.svg"; size: 22; color: metric.modelData.color }
                            }
                            Column {
                                spacing: 2
                                Text { text: metric.modelData.title; font.pixelSize: 14; font.bold: true; color: PagePalette.textMain }
                                Row {
                                    spacing: 8
                                    // The rating's hue as words: a shade of it that reads on its wash.
                                    Text { text: metric.modelData.value; font.pixelSize: 22; font.bold: true; color: metric.ink }
                                    Rectangle {
                                        visible: metric.modelData.word.length > 0
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: wordText.implicitWidth + 14; height: 22; radius: 11
                                        color: metric.modelData.tint
                                        Text { id: wordText; anchors.centerIn: parent; text: metric.modelData.word; font.pixelSize: 12; color: metric.ink }
                                    }
                                }
                            }
                        }
                        Text { width: parent.width; wrapMode: Text.Wrap; text: metric.modelData.explanation; font.pixelSize: 12; color: PagePalette.textSecondary }
                    }
                }
            }
            Rectangle {
                visible: controller.hasResult
                width: parent.width
                height: detailColumn.height + 28
                radius: 12
                color: PagePalette.pageBackground
                border.color: PagePalette.divider
                Column {
                    id: detailColumn
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 4
                    Text { text: "测试详情"; font.pixelSize: 15; font.bold: true; color: PagePalette.textMain }
                    Repeater {
                        model: controller.details
                        delegate: SpeedTestLabelRow {
                            required property var modelData
                            width: detailColumn.width
                            label: modelData.label
                            value: modelData.value
                        }
                    }
                }
            }
        }
    }
}
