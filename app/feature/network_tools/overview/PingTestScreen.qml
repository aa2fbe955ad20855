pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The ping tool: the form, then the run with its progress, statistics, latency chart and one
// card per probe, and the history sheet. PingTestController decides; this page lays out.
ToolPageFrame {
    id: screen

    // The controller's maps, as plain values for the bindings below.
    readonly property var stats: ping.stats
    readonly property var chartData: ping.chart

    controller: ping
    heading: "Ping 测试"
    namePrefix: "ping"
    actions: ToolIconButton {
        objectName: "pingHistoryButton"
        iconName: "history"
        tip: "历史记录"
        onClicked: {
            ping.openHistory()
            historySheet.open()
        }
    }

    PingTestController {
        id: ping
        onMessage: (text) => snack.show(text)
        onHistoryClosed: historySheet.close()
    }

    ToolPageScroll {
        objectName: "pingScroll"
        anchors.fill: parent

        // The form.
        Rectangle {
            Layout.fillWidth: true
            visible: ping.view === PingTestController.Form
            implicitHeight: form.implicitHeight + 32
            radius: 12
            color: FaceATheme.surface

            ColumnLayout {
                id: form
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8

                AppSvgIcon { Layout.alignment: Qt.AlignHCenter; assetName: "assets/icons/ping.svg"; size: 48; color: FaceATheme.warning }
                Text { text: "目标主机"; color: FaceATheme.textMain; font.bold: true }
                TextField {
                    objectName: "pingHostField"
                    Layout.fillWidth: true
                    text: ping.host
                    placeholderText: "例如：baidu.com 或 8.8.8.8"
                    placeholderTextColor: FaceATheme.placeholder
                    leftPadding: 36
                    color: FaceATheme.textMain
                    inputMethodHints: Qt.ImhUrlCharactersOnly
                    background: Rectangle { radius: 8; color: FaceATheme.fieldFill }
                    onTextEdited: ping.host = text
                    AppSvgIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; assetName: "assets/icons/computer.svg"; size: 18; color: FaceATheme.textSecondary }
                }
                // Two lines are kept for what the form says of the host, shown or not: the
                // words coming or going never move "开始测试" under the pointer.
                Text {
                    objectName: "pingFormFailure"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 2 * fontMetrics.height
                    text: ping.failure
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignTop
                    color: FaceATheme.danger
                    font.pixelSize: 12
                    FontMetrics { id: fontMetrics; font.pixelSize: 12 }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text { text: "Ping 次数"; color: FaceATheme.textMain; font.bold: true; Layout.fillWidth: true }
                    Text { objectName: "pingCountText"; text: ping.count + " 次"; color: FaceATheme.accentText; font.bold: true }
                }
                AppSlider {
                    id: countSlider
                    objectName: "pingCountSlider"
                    Layout.fillWidth: true
                    litColor: FaceATheme.primary
                    unlitColor: FaceATheme.textSecondary
                    knobColor: FaceATheme.surface
                    from: 5
                    to: 50
                    stepSize: 5
                    snapMode: Slider.SnapAlways
                    value: ping.count
                    onMoved: ping.count = value
                    AppToolTip {
                        shown: countSlider.pressed
                        delay: 0
                        text: String(Math.round(countSlider.value))
                    }
                }
                Text { text: "常用主机"; color: FaceATheme.textMain; font.bold: true }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: ping.presetHosts
                        delegate: Button {
                            required property string modelData
                            text: modelData
                            onClicked: ping.usePreset(modelData)
                        }
                    }
                }
                Button {
                    objectName: "pingStartButton"
                    Layout.fillWidth: true
                    text: "开始测试"
                    icon.source: AppIcons.url("assets/icons/play.svg")
                    icon.color: FaceATheme.onButton
                    palette.button: FaceATheme.buttonFill
                    palette.buttonText: FaceATheme.onButton
                    onClicked: ping.startPing()
                }
            }
        }

        // The run: progress card.
        ToolCard {
            visible: ping.view === PingTestController.Run

            RowLayout {
                Layout.fillWidth: true
                // The program's spinner: the toolkit's draws nothing at this size.
                BrandLoadingIndicator { objectName: "pingBusy"; visible: ping.running; size: 20; logoSize: 0; strokeWidth: 2.5; arcColor: FaceATheme.accentText; trackColor: FaceATheme.textSecondary }
                Text { objectName: "pingProgressText"; text: ping.progressText; color: FaceATheme.textMain; font.bold: true; Layout.fillWidth: true }
                Button {
                    objectName: "pingCancelButton"
                    text: "取消"
                    flat: true
                    palette.windowText: FaceATheme.danger
                    onClicked: ping.cancelRun()
                }
            }
            Text { objectName: "pingProgressHost"; text: ping.progressHost; color: FaceATheme.textSecondary; Layout.fillWidth: true; elide: Text.ElideRight }
            ProgressBar { Layout.fillWidth: true; value: ping.progress }
        }

        // After the run.
        Button {
            objectName: "pingAgainButton"
            visible: ping.view === PingTestController.Result
            text: "重新测试"
            icon.source: AppIcons.url("assets/icons/arrow-back.svg")
            icon.color: FaceATheme.textMain
            flat: true
            onClicked: ping.resetToConfig()
        }

        // Statistics.
        ToolCard {
            visible: ping.view !== PingTestController.Form && screen.stats.host !== undefined
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                AppSvgIcon {
                    objectName: "pingStatsMark"
                    assetName: screen.stats.outcome === "cancelled" ? "assets/icons/close.svg"
                             : screen.stats.outcome === "lossy" ? "assets/icons/warning.svg" : "assets/icons/check.svg"
                    size: 24
                    color: screen.stats.outcome === "cancelled" ? FaceATheme.textSecondary
                         : screen.stats.outcome === "lossy" ? FaceATheme.warning : FaceATheme.success
                }
                Column {
                    Layout.fillWidth: true
                    Text { objectName: "pingStatsHost"; text: screen.stats.host || ""; color: FaceATheme.textMain; font.bold: true }
                    Text { objectName: "pingStatsAddress"; text: screen.stats.ipAddress || ""; color: FaceATheme.textSecondary; font.pixelSize: 12 }
                }
            }
            Text {
                objectName: "pingStatsNote"
                Layout.fillWidth: true
                visible: text.length > 0
                text: screen.stats.note || ""
                wrapMode: Text.Wrap
                color: FaceATheme.warning
                font.bold: true
            }
            GridLayout {
                Layout.fillWidth: true
                columns: 3
                rowSpacing: 10
                Repeater {
                    model: [
                        { name: "pingSent", label: "已发送", value: String(screen.stats.transmitted), color: FaceATheme.textMain },
                        { name: "pingReceived", label: "已接收", value: String(screen.stats.received), color: FaceATheme.textMain },
                        { name: "pingLoss", label: "丢包率", value: screen.stats.loss || "", color: screen.stats.lossy ? FaceATheme.warning : FaceATheme.success },
                        { name: "pingMin", label: "最小", value: screen.stats.minTime || "", color: FaceATheme.textMain },
                        { name: "pingAvg", label: "平均", value: screen.stats.avgTime || "", color: FaceATheme.textMain },
                        { name: "pingMax", label: "最大", value: screen.stats.maxTime || "", color: FaceATheme.textMain }
                    ]
                    delegate: Column {
                        id: stat
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Text { objectName: stat.modelData.name; anchors.horizontalCenter: parent.horizontalCenter; text: stat.modelData.value; color: stat.modelData.color; font.bold: true; font.pixelSize: 18 }
                        Text { anchors.horizontalCenter: parent.horizontalCenter; text: stat.modelData.label; color: FaceATheme.textSecondary; font.pixelSize: 12 }
                    }
                }
            }
        }

        // Latency chart: only when a probe succeeded.
        Rectangle {
            Layout.fillWidth: true
            visible: ping.view !== PingTestController.Form && (screen.chartData.points || []).length > 0
            implicitHeight: 220
            radius: 12
            color: FaceATheme.surface
            Text { x: 16; y: 12; text: "延迟趋势"; color: FaceATheme.textMain; font.bold: true }
            PingTestChart {
                objectName: "pingChart"
                x: 8
                y: 40
                width: parent.width - 16
                height: parent.height - 52
                scales: ping.chart
            }
        }

        Text {
            visible: ping.view !== PingTestController.Form && ping.results.length > 0
            text: "详细结果"
            color: FaceATheme.textMain
            font.bold: true
        }
        Repeater {
            model: ping.view !== PingTestController.Form ? ping.results : []
            delegate: Rectangle {
                id: resultCard
                required property var modelData
                objectName: "pingResultCard"
                Layout.fillWidth: true
                implicitHeight: 60
                radius: 10
                color: FaceATheme.surface
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10
                    AppSvgIcon { assetName: resultCard.modelData.ok ? "assets/icons/check.svg" : "assets/icons/close.svg"; size: 20; color: resultCard.modelData.ok ? FaceATheme.success : FaceATheme.danger }
                    Column {
                        Layout.fillWidth: true
                        Text { text: resultCard.modelData.title; color: FaceATheme.textMain; font.bold: true }
                        Text {
                            width: parent.width
                            elide: Text.ElideRight
                            text: resultCard.modelData.detail
                            color: resultCard.modelData.ok ? FaceATheme.textSecondary : FaceATheme.danger
                            font.pixelSize: 12
                        }
                    }
                    Rectangle {
                        visible: resultCard.modelData.ok
                        implicitWidth: timeText.implicitWidth + 16
                        implicitHeight: 24
                        radius: 12
                        color: FaceATheme.successChip
                        Text { id: timeText; anchors.centerIn: parent; text: resultCard.modelData.time; color: FaceATheme.successChipText }
                    }
                }
            }
        }
    }

    ToolHistorySheet {
        id: historySheet
        owner: screen
        objectName: "pingHistorySheet"
        namePrefix: "ping"
        entries: ping.history
        onClearRequested: ping.clearHistory()
        card: Rectangle {
            id: entry
            required property var modelData
            required property int index
            objectName: "pingHistoryCard"
            width: ListView.view ? ListView.view.width : 0
            height: 64
            radius: 10
            color: FaceATheme.pageBackground
            RowLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                AppSvgIcon { assetName: entry.modelData.ok ? "assets/icons/check.svg" : "assets/icons/close.svg"; size: 18; color: entry.modelData.ok ? FaceATheme.success : FaceATheme.danger }
                Column {
                    Layout.fillWidth: true
                    Text { text: entry.modelData.host; color: FaceATheme.textMain; font.bold: true }
                    Text { text: "平均 " + entry.modelData.avg + "   丢包 " + entry.modelData.loss; color: FaceATheme.textSecondary; font.pixelSize: 12 }
                }
                Text { text: entry.modelData.counts; color: FaceATheme.textMain }
            }
            // Shows that record again (nothing is sent) and closes the sheet.
            MouseArea { anchors.fill: parent; onClicked: ping.showHistoryEntry(entry.index) }
        }
    }

    ToolSnackBar { id: snack }
}
