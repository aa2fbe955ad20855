pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The port scan tool: host, mode (quick, common, custom range), the scan's progress, the
// summary with the open ports, and the history sheet. PortScanController decides; leaving the
// page stops the scan.
ToolPageFrame {
    id: screen

    // The controller's summary map, as a plain value for the bindings below.
    readonly property var summary: scanner.summary

    controller: scanner
    heading: "端口扫描"
    namePrefix: "portScan"
    actions: ToolIconButton {
        objectName: "portScanHistoryButton"
        iconName: "history"
        tip: "历史记录"
        onClicked: {
            scanner.openHistory()
            historySheet.open()
        }
    }

    PortScanController {
        id: scanner
        onMessage: (text) => snack.show(text)
        onHistoryClosed: historySheet.close()
    }

    // The input card stays in place; the results scroll under it.
    Rectangle {
        id: inputCard
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        anchors.topMargin: 8
        implicitHeight: inputColumn.implicitHeight + 32
        height: implicitHeight
        radius: 12
        color: FaceATheme.surface

        ColumnLayout {
            id: inputColumn
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8

            Text { text: "目标主机"; color: FaceATheme.textMain; font.bold: true }
            TextField {
                objectName: "portScanHostField"
                Layout.fillWidth: true
                text: scanner.host
                placeholderText: "例如：example.com 或 192.168.1.1"
                placeholderTextColor: FaceATheme.placeholder
                leftPadding: 36
                color: FaceATheme.textMain
                inputMethodHints: Qt.ImhUrlCharactersOnly
                background: Rectangle { radius: 8; color: FaceATheme.fieldFill }
                onTextEdited: scanner.host = text
                AppSvgIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; assetName: "assets/icons/computer.svg"; size: 18; color: FaceATheme.textSecondary }
            }
            Text { text: "扫描模式"; color: FaceATheme.textMain; font.bold: true }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    model: ["快速扫描", "常用端口", "自定义"]
                    delegate: Button {
                        id: segment
                        required property string modelData
                        required property int index
                        objectName: "portScanMode_" + index
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: modelData
                        checkable: true
                        checked: scanner.mode === index
                        // The selected segment is filled in the accent; the others lie flat.
                        onClicked: scanner.mode = index
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                visible: scanner.mode === 2
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Text { text: "起始端口"; color: FaceATheme.textSecondary; font.pixelSize: 12 }
                    TextField {
                        objectName: "portScanStartField"
                        Layout.fillWidth: true
                        text: scanner.startPort
                        inputMethodHints: Qt.ImhDigitsOnly
                        color: FaceATheme.textMain
                        background: Rectangle { radius: 8; color: FaceATheme.fieldFill }
                        onTextEdited: scanner.startPort = text
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Text { text: "结束端口"; color: FaceATheme.textSecondary; font.pixelSize: 12 }
                    TextField {
                        objectName: "portScanEndField"
                        Layout.fillWidth: true
                        text: scanner.endPort
                        inputMethodHints: Qt.ImhDigitsOnly
                        color: FaceATheme.textMain
                        background: Rectangle { radius: 8; color: FaceATheme.fieldFill }
                        onTextEdited: scanner.endPort = text
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Button {
                    objectName: "portScanButton"
                    Layout.fillWidth: true
                    enabled: !scanner.scanning
                    text: scanner.scanning ? "     " + scanner.buttonText : scanner.buttonText
                    icon.source: scanner.scanning ? "" : AppIcons.url("assets/icons/radar.svg")
                    icon.color: FaceATheme.onButton
                    palette.button: FaceATheme.buttonFill
                    palette.buttonText: FaceATheme.onButton
                    // Busy, not greyed out: the spinner stays readable on the button.
                    palette.disabled.button: FaceATheme.buttonFill
                    palette.disabled.buttonText: FaceATheme.onButton
                    onClicked: scanner.scan()
                    // The program's spinner: the toolkit's draws nothing on the button.
                    BrandLoadingIndicator {
                        objectName: "portScanBusy"
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        size: 20
                        logoSize: 0
                        strokeWidth: 2.5
                        visible: scanner.scanning
                        arcColor: FaceATheme.onButton
                        trackColor: FaceATheme.onButton
                    }
                }
                Button {
                    objectName: "portScanStopButton"
                    visible: scanner.scanning
                    text: "停止"
                    palette.button: FaceATheme.chipFill
                    palette.buttonText: FaceATheme.danger
                    onClicked: scanner.stop()
                }
            }
            ProgressBar {
                objectName: "portScanProgress"
                Layout.fillWidth: true
                visible: scanner.scanning
                value: scanner.progress
            }
            Text {
                objectName: "portScanPercent"
                Layout.alignment: Qt.AlignHCenter
                visible: scanner.scanning
                text: scanner.progressText
                color: FaceATheme.textSecondary
            }
        }
    }

    // Nothing scanned yet: in the middle of the room under the card.
    ToolEmptyState {
        objectName: "portScanEmptyState"
        anchors.top: inputCard.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 16
        visible: !scanner.hasSummary
        iconName: "assets/icons/router.svg"
        title: "端口扫描工具"
        line: "输入目标主机开始扫描端口"
    }

    ToolPageScroll {
        objectName: "portScanResults"
        anchors.top: inputCard.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: scanner.hasSummary
        spacing: 10
        columnTop: 0

        ToolCard {
            spacing: 12

            RowLayout {
                spacing: 10
                AppSvgIcon {
                    assetName: screen.summary.openPorts > 0 ? "assets/icons/check.svg" : "assets/icons/fa-info-circle.svg"
                    size: 24
                    color: screen.summary.openPorts > 0 ? FaceATheme.success : FaceATheme.accentText
                }
                Column {
                    Layout.fillWidth: true
                    Text { objectName: "portScanSummaryHost"; text: screen.summary.host || ""; color: FaceATheme.textMain; font.bold: true }
                    Text { objectName: "portScanSummaryIp"; visible: text.length > 0; text: screen.summary.resolvedIp || ""; color: FaceATheme.textSecondary; font.pixelSize: 12 }
                }
            }
            // How much of the scan the figures cover, while it runs or once stopped.
            Text {
                objectName: "portScanSummaryNote"
                Layout.fillWidth: true
                visible: text.length > 0
                text: screen.summary.note || ""
                wrapMode: Text.Wrap
                color: screen.summary.phase === "stopped" ? FaceATheme.warning : FaceATheme.textSecondary
                font.pixelSize: 12
            }
            RowLayout {
                Layout.fillWidth: true
                Repeater {
                    model: [
                        { name: "portScanTotal", icon: "dns", value: String(screen.summary.totalPorts), label: "扫描端口", color: FaceATheme.accentText },
                        { name: "portScanOpen", icon: "check", value: String(screen.summary.openPorts), label: "开放", color: FaceATheme.success },
                        { name: "portScanClosed", icon: "close", value: String(screen.summary.closedPorts), label: "关闭", color: FaceATheme.danger },
                        { name: "portScanTime", icon: "timer", value: screen.summary.time || "", label: "用时", color: FaceATheme.warning }
                    ]
                    delegate: Column {
                        id: stat
                        required property var modelData
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 2
                        AppSvgIcon { anchors.horizontalCenter: parent.horizontalCenter; assetName: "assets/icons/" + stat.modelData.icon + ".svg"; size: 18; color: stat.modelData.color }
                        Text { objectName: stat.modelData.name; anchors.horizontalCenter: parent.horizontalCenter; text: stat.modelData.value; color: stat.modelData.color; font.bold: true; font.pixelSize: 18 }
                        Text { anchors.horizontalCenter: parent.horizontalCenter; text: stat.modelData.label; color: FaceATheme.textSecondary; font.pixelSize: 12 }
                    }
                }
            }
        }

        Text {
            objectName: "portScanOpenHeading"
            visible: (screen.summary.open || []).length > 0
            text: "开放端口 (" + (screen.summary.open || []).length + ")"
            color: FaceATheme.textMain
            font.bold: true
        }
        Repeater {
            model: screen.summary.open || []
            delegate: Rectangle {
                id: portCard
                required property var modelData
                objectName: "portScanPortCard"
                Layout.fillWidth: true
                implicitHeight: 60
                radius: 10
                color: FaceATheme.surface
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10
                    AppSvgIcon { assetName: "assets/icons/check.svg"; size: 20; color: FaceATheme.success }
                    Column {
                        Layout.fillWidth: true
                        Text { text: "端口 " + portCard.modelData.port; color: FaceATheme.textMain; font.bold: true }
                        Text { text: portCard.modelData.service; color: FaceATheme.textSecondary; font.pixelSize: 12 }
                    }
                    Rectangle {
                        implicitWidth: badge.implicitWidth + 16
                        implicitHeight: 24
                        radius: 12
                        color: FaceATheme.successChip
                        Text { id: badge; anchors.centerIn: parent; text: portCard.modelData.time; color: FaceATheme.successChipText }
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            visible: (screen.summary.open || []).length === 0
            implicitHeight: 56
            radius: 10
            color: FaceATheme.surface
            Row {
                anchors.centerIn: parent
                spacing: 6
                AppSvgIcon { anchors.verticalCenter: parent.verticalCenter; assetName: "assets/icons/fa-info-circle.svg"; size: 16; color: FaceATheme.textSecondary }
                Text { objectName: "portScanNoneOpen"; text: screen.summary.noneOpen || ""; color: FaceATheme.textSecondary }
            }
        }
    }

    ToolHistorySheet {
        id: historySheet
        owner: screen
        objectName: "portScanHistorySheet"
        namePrefix: "portScan"
        entries: scanner.history
        onClearRequested: scanner.clearHistory()
        card: Rectangle {
            id: entry
            required property var modelData
            required property int index
            objectName: "portScanHistoryCard"
            width: ListView.view ? ListView.view.width : 0
            height: 64
            radius: 10
            color: FaceATheme.pageBackground
            RowLayout {
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                AppSvgIcon { assetName: "assets/icons/radar.svg"; size: 18; color: FaceATheme.accentText }
                Column {
                    Layout.fillWidth: true
                    Text { text: entry.modelData.host; color: FaceATheme.textMain; font.bold: true }
                    Row {
                        spacing: 8
                        Rectangle {
                            width: openText.implicitWidth + 12
                            height: 20
                            radius: 10
                            color: FaceATheme.successChip
                            Text { id: openText; anchors.centerIn: parent; text: entry.modelData.open; color: FaceATheme.successChipText; font.pixelSize: 12 }
                        }
                        Text { text: entry.modelData.total; color: FaceATheme.textSecondary; font.pixelSize: 12 }
                    }
                }
                Text { text: entry.modelData.time; color: FaceATheme.textSecondary }
            }
            // Shows that record again (nothing is sent) and closes the sheet.
            MouseArea { anchors.fill: parent; onClicked: scanner.showHistoryEntry(entry.index) }
        }
    }

    ToolSnackBar { id: snack }
}
