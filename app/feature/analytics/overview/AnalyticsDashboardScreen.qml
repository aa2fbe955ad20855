pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// "/analytics": the usage dashboard. AnalyticsDashboardController decides every figure, label
// and view; this page lays them out and draws the charts from ready-made fractions.
Rectangle {
    id: page
    color: Theme.colors.surface

    AnalyticsDashboardController {
        id: controller
        onChanged: if (controller.view !== AnalyticsDashboardController.Loading) refresher.finishRefresh()
        plotWidth: speedChart.plotWidth
        plotHeight: speedChart.plotBottom
        labelFont: speedChart.labelFont
    }

    Item {
        id: topBar
        width: parent.width
        height: 56

        PageIconButton {
            id: back
            objectName: "analyticsBack"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            assetName: "assets/icons/arrow-back.svg"
            tooltip: "返回"
            onClicked: wayBack.leave()
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: "测速数据分析"
            font.pixelSize: 18
            font.bold: true
            color: Theme.colors.onSurface
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            PageIconButton {
                id: rangeButton
                objectName: "analyticsRangeButton"
                assetName: "assets/icons/calendar.svg"
                tooltip: "时间范围"
                onClicked: rangeMenu.open()
                ModalMenu {
                    id: rangeMenu
                    y: rangeButton.height
                    // The theme's surface under its own text colours, in every theme; the range
                    // shown is marked by a check, bold words and a tinted row.
                    background: Rectangle {
                        implicitWidth: 160
                        radius: 8
                        color: Theme.colors.surface
                        border.color: Theme.colors.outlineVariant
                    }
                    Repeater {
                        model: controller.timeRanges
                        delegate: MenuItem {
                            id: rangeItem
                            required property var modelData
                            objectName: "analyticsRange_" + modelData.name
                            text: modelData.label
                            // The choice rebuilds these rows, and this one with them before
                            // the menu heard of it: the menu closes first.
                            onTriggered: {
                                const name = rangeItem.modelData.name
                                rangeMenu.close()
                                controller.chooseRange(name)
                            }
                            background: Rectangle {
                                color: rangeItem.modelData.checked ? Theme.colors.surfaceContainerHighest
                                    : rangeItem.highlighted ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
                            }
                            contentItem: Row {
                                leftPadding: 8
                                spacing: 8
                                AppSvgIcon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    assetName: "assets/icons/check.svg"
                                    size: 16
                                    color: Theme.colors.onSurface
                                    opacity: rangeItem.modelData.checked ? 1 : 0
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: rangeItem.modelData.label
                                    color: Theme.colors.onSurface
                                    font.bold: rangeItem.modelData.checked
                                }
                            }
                        }
                    }
                }
            }
            PageIconButton {
                id: refreshButton
                objectName: "analyticsRefreshButton"
                assetName: "assets/icons/refresh.svg"
                tooltip: "刷新"
                onClicked: controller.refresh()
            }
        }
    }

    // The shared loading switcher's rule: the loading view, once shown, stays at least 1 s.
    LoadingSwitcherModel {
        id: switcher
        minimumDuration: 1000
        isLoading: controller.view === AnalyticsDashboardController.Loading
    }

    Item {
        id: body
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Column {
            objectName: "analyticsLoadingView"
            visible: switcher.showLoading
            anchors.centerIn: parent
            spacing: 12
            BrandLoadingIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                text: "正在加载分析数据..."
                color: Theme.colors.onSurfaceVariant
            }
        }

        Column {
            objectName: "analyticsErrorView"
            visible: !switcher.showLoading && controller.view === AnalyticsDashboardController.Error
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 12
            AppSvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                assetName: "assets/icons/warning.svg"
                size: 48
                color: Theme.colors.error
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "加载失败"
                font.bold: true
                color: Theme.colors.onSurface
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: controller.errorMessage
                color: Theme.colors.onSurfaceVariant
            }
            Button {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "重试"
                onClicked: controller.refresh()
            }
        }
    }

    CustomRefreshIndicator {
        id: refresher
        visible: controller.view === AnalyticsDashboardController.Loaded && !switcher.showLoading
        anchors.fill: body
        flickable: list
        onRefresh: controller.refresh()

        Flickable {
            id: list
            objectName: "analyticsDashboardList"
            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            contentHeight: column.height + 24

            Column {
                id: column
                x: 16
                y: 8
                width: list.width - 32
                spacing: 12

                AnalyticsDashboardCard {
                    objectName: "analyticsLiveCard"
                    visible: controller.live.shown === true
                    width: column.width
                    title: "实时网络状态"
                    badge: "实时"
                    Row {
                        width: parent.width
                        Repeater {
                            model: [["下载速度", controller.live.download], ["上传速度", controller.live.upload],
                                ["延迟", controller.live.ping]]
                            delegate: AnalyticsDashboardFigure {
                                required property var modelData
                                width: column.width / 3 - 12
                                value: modelData[1] || ""
                                label: modelData[0]
                            }
                        }
                    }
                }

                Grid {
                    objectName: "analyticsSummaryGrid"
                    columns: 2
                    spacing: 12
                    Repeater {
                        model: controller.summary
                        delegate: AnalyticsDashboardCard {
                            id: summaryCard
                            required property var modelData
                            width: (column.width - 12) / 2
                            AnalyticsDashboardFigure {
                                objectName: "analyticsSummary_" + summaryCard.modelData.icon
                                width: summaryCard.width - 32
                                value: summaryCard.modelData.value
                                label: summaryCard.modelData.label
                            }
                        }
                    }
                }

                AnalyticsDashboardCard {
                    width: column.width
                    title: "网络速度趋势"
                    AnalyticsDashboardLineChart {
                        id: speedChart
                        objectName: "analyticsSpeedChart"
                        width: parent.width
                        height: 200
                        chart: controller.speedChart
                        series: [{ "values": controller.speedChart.download, "colour": Theme.palette.metricPrimary },
                            { "values": controller.speedChart.upload, "colour": Theme.palette.metricPositive }]
                    }
                }

                AnalyticsDashboardCard {
                    width: column.width
                    title: "数据使用分布"
                    AnalyticsDashboardPieChart {
                        objectName: "analyticsPieChart"
                        width: parent.width
                        height: 200
                        pie: controller.pie
                    }
                }

                AnalyticsDashboardCard {
                    width: column.width
                    title: "网络延迟趋势"
                    AnalyticsDashboardLineChart {
                        objectName: "analyticsPingChart"
                        width: parent.width
                        height: 200
                        chart: controller.pingChart
                        series: [{ "values": controller.pingChart.values, "colour": Theme.palette.metricWarning }]
                    }
                }

                AnalyticsDashboardCard {
                    width: column.width
                    title: "测速节点性能对比"
                    AnalyticsDashboardBarChart {
                        objectName: "analyticsServerChart"
                        width: parent.width
                        height: 200
                        chart: controller.serverChart
                    }
                }

                AnalyticsDashboardCard {
                    objectName: "analyticsSessionList"
                    visible: controller.sessions.length > 0
                    width: column.width
                    title: "最近测速记录"
                    Repeater {
                        model: controller.sessions
                        delegate: Item {
                            id: row
                            required property var modelData
                            required property int index
                            objectName: "analyticsSession_" + index
                            width: column.width - 32
                            height: 48
                            Rectangle {
                                width: 10
                                height: 10
                                radius: 5
                                anchors.verticalCenter: parent.verticalCenter
                                color: row.modelData.colour
                            }
                            Column {
                                x: 20
                                anchors.verticalCenter: parent.verticalCenter
                                Text {
                                    text: row.modelData.title
                                    font.bold: true
                                    color: Theme.colors.onSurface
                                }
                                Text {
                                    text: row.modelData.subtitle
                                    font.pixelSize: 12
                                    color: Theme.colors.onSurfaceVariant
                                }
                            }
                            Text {
                                objectName: "analyticsSessionAmount_" + row.index
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.modelData.amount
                                color: Theme.colors.onSurface
                            }
                        }
                    }
                }
            }
        }
    }

    PageWayBack {
        id: wayBack
    }
}
