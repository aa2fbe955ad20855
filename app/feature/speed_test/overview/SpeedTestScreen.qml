pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/speed-test": pick a type, run the test, watch the gauges and the live chart, read the
// result. SpeedTestPageController decides the state and every text.
PalettePage {
    id: page

    // The completed run's texts (see SpeedTestPageController.result).
    readonly property var result: controller.result

    colors: PagePalette

    SpeedTestPageController {
        id: controller
    }

    SpeedTestTitleBar {
        id: bar
        width: parent.width
        title: "网速检测"
        SpeedTestIconButton {
            objectName: "speed-test-history"
            icon: "fa-clock"
            tip: "测速记录"
            onTapped: Navigator.pushPage("SpeedTestHistoryScreen")
        }
        SpeedTestIconButton {
            objectName: "speed-test-diagnostics"
            icon: "bug"
            tip: "网络诊断"
            onTapped: Navigator.pushPage("NetworkDiagnosticsScreen")
        }
        SpeedTestIconButton {
            objectName: "speed-test-system-info"
            icon: "fa-info-circle"
            tip: "系统信息"
            onTapped: Navigator.pushPage("SystemInfoScreen")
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
        boundsBehavior: Flickable.DragOverBounds

        Column {
            id: column
            x: 16
            y: 16
            width: scroll.width - 32
            spacing: 16

            Text {
                text: "测速类型"
                color: PagePalette.textMain
                font.pixelSize: 16
                font.bold: true
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: controller.types
                    delegate: SpeedTestChip {
                        required property var modelData
                        text: modelData.label
                        selected: controller.selectedType === modelData.value
                        enabled: !controller.choicesLocked
                        onTapped: controller.selectType(modelData.value)
                    }
                }
            }

            SpeedTestCard {
                width: parent.width

                // idle
                Column {
                    visible: controller.view === SpeedTestPageController.Idle
                    width: parent.width
                    spacing: 10
                    AppSvgIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        assetName: "assets/icons/speed.svg"
                        size: 64
                        color: Theme.palette.metricPrimary
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "点击开始测速"
                        font.pixelSize: 18
                        font.bold: true
                        color: PagePalette.textMain
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "测试您的网络下载和上传速度"
                        font.pixelSize: 13
                        color: PagePalette.textSecondary
                    }
                    SpeedTestButton {
                        width: parent.width
                        text: "开始测速"
                        onTapped: controller.start()
                    }
                }
                // preparing
                Column {
                    visible: controller.view === SpeedTestPageController.Preparing
                    width: parent.width
                    spacing: 10
                    BrandLoadingIndicator {
                        anchors.horizontalCenter: parent.horizontalCenter
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "正在准备..."
                        color: PagePalette.textSecondary
                        font.pixelSize: 14
                    }
                }
                // testing
                Column {
                    visible: controller.view === SpeedTestPageController.Testing
                    width: parent.width
                    spacing: 12
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 16
                        SpeedTestGauge {
                            label: "下载"
                            tint: PagePalette.download
                            valueText: controller.downloadText
                            fill: controller.downloadFill
                        }
                        SpeedTestGauge {
                            label: "上传"
                            tint: PagePalette.upload
                            valueText: controller.uploadText
                            fill: controller.uploadFill
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 6
                        radius: 3
                        color: Qt.rgba(0.13, 0.59, 0.95, 0.14)
                        Rectangle {
                            width: parent.width * controller.progress
                            height: parent.height
                            radius: 3
                            color: Theme.palette.metricPrimary
                        }
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: controller.progressText
                        color: PagePalette.textSecondary
                        font.pixelSize: 13
                    }
                }
                // completed
                Column {
                    visible: controller.view === SpeedTestPageController.Completed
                    width: parent.width
                    spacing: 12
                    AppSvgIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        assetName: "assets/icons/check.svg"
                        size: 48
                        color: Theme.palette.metricPositive
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "测速完成"
                        font.pixelSize: 18
                        font.bold: true
                        color: PagePalette.textMain
                    }
                    Row {
                        width: parent.width
                        spacing: 12
                        SpeedTestMetricTile {
                            width: (parent.width - 12) / 2
                            title: "下载"
                            icon: "arrow-down"
                            tint: PagePalette.download
                            value: page.result.download || ""
                        }
                        SpeedTestMetricTile {
                            width: (parent.width - 12) / 2
                            title: "上传"
                            icon: "arrow-up"
                            tint: PagePalette.upload
                            value: page.result.upload || ""
                        }
                    }
                    SpeedTestMetricTile {
                        width: parent.width
                        title: "Ping"
                        icon: "speed"
                        tint: PagePalette.latency
                        value: page.result.ping || ""
                    }
                    SpeedTestButton {
                        objectName: "speedTestAgain"
                        width: parent.width
                        text: "重新测试"
                        onTapped: controller.retry()
                    }
                }
                // error
                Column {
                    visible: controller.view === SpeedTestPageController.Error
                    width: parent.width
                    spacing: 10
                    AppSvgIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        assetName: "assets/icons/warning.svg"
                        size: 48
                        color: PagePalette.danger
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "测速失败"
                        font.pixelSize: 18
                        font.bold: true
                        color: PagePalette.textMain
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: controller.errorMessage
                        color: PagePalette.textSecondary
                        font.pixelSize: 13
                    }
                    SpeedTestButton {
                        width: parent.width
                        text: "重新测试"
                        onTapped: controller.retry()
                    }
                }
            }

            SpeedTestCard {
                width: parent.width
                visible: controller.view === SpeedTestPageController.Testing || controller.view === SpeedTestPageController.Completed
                Text {
                    text: "实时速度曲线"
                    color: PagePalette.textMain
                    font.pixelSize: 16
                    font.bold: true
                }
                SpeedTestChart {
                    objectName: "speed-test-chart"
                    width: parent.width
                    model: controller.chart
                }
                Row {
                    spacing: 16
                    Row {
                        spacing: 6
                        Rectangle { width: 16; height: 4; radius: 2; color: Theme.palette.metricPrimary; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "下载速度"; font.pixelSize: 12; color: PagePalette.textSecondary }
                    }
                    Row {
                        spacing: 6
                        Rectangle { width: 16; height: 4; radius: 2; color: Theme.palette.metricPositive; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "上传速度"; font.pixelSize: 12; color: PagePalette.textSecondary }
                    }
                }
            }

            SpeedTestCard {
                width: parent.width
                visible: controller.view === SpeedTestPageController.Completed
                spacing: 4
                Text {
                    text: "测试详情"
                    color: PagePalette.textMain
                    font.pixelSize: 16
                    font.bold: true
                }
                SpeedTestLabelRow { width: parent.width; label: "服务器"; value: page.result.serverName || "" }
                SpeedTestLabelRow { width: parent.width; label: "位置"; value: page.result.serverLocation || "" }
                SpeedTestLabelRow { width: parent.width; label: "Jitter"; value: page.result.jitter || "" }
                SpeedTestLabelRow { width: parent.width; label: "丢包率"; value: page.result.packetLoss || "" }
                SpeedTestLabelRow { width: parent.width; label: "测试时间"; value: page.result.duration || "" }
                SpeedTestLabelRow {
                    width: parent.width
                    visible: (page.result.testUrl || "").length > 0
                    label: "测试地址"
                    value: page.result.testUrl || ""
                }
            }
        }
    }
}
