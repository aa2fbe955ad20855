pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The DNS tool: a name, a record type, the answer's records, and the history sheet.
// DnsTestController decides; this page lays out.
Rectangle {
    id: screen

    property bool showBack: false
    // Given by the hub like every pushed tool; the page shows its own title.
    property string title

    signal back()

    color: FaceATheme.pageBackground

    DnsTestController {
        id: dns
        onMessage: (text) => snack.show(text)
        onHistoryClosed: historySheet.close()
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: dns.status === ToolPageController.Waiting
        running: visible
    }
    Text {
        objectName: "dnsFailure"
        anchors.centerIn: parent
        visible: dns.status === ToolPageController.Failed
        text: dns.failureText
        color: FaceATheme.textMain
    }

    ToolTopBar {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        visible: dns.status === ToolPageController.Ready
        title: "DNS 查询"
        showBack: screen.showBack
        onBack: screen.back()

        ToolIconButton {
            objectName: "dnsHistoryButton"
            iconName: "history"
            tip: "历史记录"
            onClicked: {
                dns.openHistory()
                historySheet.open()
            }
        }
    }

    Flickable {
        id: flick
        objectName: "dnsScroll"
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: dns.status === ToolPageController.Ready
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.DragOverBounds

        ColumnLayout {
            id: column
            x: 16
            y: 8
            width: flick.width - 32
            spacing: 12

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: inputColumn.implicitHeight + 32
                radius: 12
                color: FaceATheme.surface

                ColumnLayout {
                    id: inputColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8

                    Text { text: "域名"; color: FaceATheme.textMain; font.bold: true }
                    TextField {
                        objectName: "dnsDomainField"
                        Layout.fillWidth: true
                        text: dns.domain
                        placeholderText: "例如：example.com"
                        placeholderTextColor: FaceATheme.placeholder
                        leftPadding: 36
                        color: FaceATheme.textMain
                        inputMethodHints: Qt.ImhUrlCharactersOnly
                        background: Rectangle { radius: 8; color: FaceATheme.fieldFill }
                        onTextEdited: dns.domain = text
                        AppSvgIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; assetName: "assets/icons/fa-globe.svg"; size: 18; color: FaceATheme.textSecondary }
                    }
                    Text { text: "记录类型"; color: FaceATheme.textMain; font.bold: true }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: dns.typeLabels
                            delegate: Button {
                                required property string modelData
                                required property int index
                                objectName: "dnsType_" + modelData
                                text: modelData
                                // Selected by the binding below alone: a click on the chosen one leaves it chosen.
                                checkable: false
                                checked: dns.selectedType === index
                                onClicked: dns.selectedType = index
                            }
                        }
                    }
                    Text { text: "常用域名"; color: FaceATheme.textMain; font.bold: true }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: dns.presetDomains
                            delegate: Button {
                                required property string modelData
                                text: modelData
                                flat: true
                                onClicked: dns.usePreset(modelData)
                            }
                        }
                    }
                    Button {
                        objectName: "dnsQueryButton"
                        Layout.fillWidth: true
                        enabled: !dns.busy
                        text: dns.busy ? "" : "开始查询"
                        icon.source: dns.busy ? "" : AppIcons.url("assets/icons/search.svg")
                        onClicked: dns.query()
                        BusyIndicator {
                            objectName: "dnsBusy"
                            anchors.centerIn: parent
                            width: 24
                            height: 24
                            visible: dns.busy
                            running: visible
                            // Drawn in the accent on the disabled button, in either theme.
                            palette.dark: FaceATheme.accent
                            palette.disabled.dark: FaceATheme.accent
                        }
                    }
                }
            }

            // Nothing queried yet.
            ColumnLayout {
                Layout.fillWidth: true
                visible: !dns.hasResult
                spacing: 6
                Text { Layout.alignment: Qt.AlignHCenter; text: "DNS"; font.pixelSize: 40; color: FaceATheme.textSecondary }
                Text { Layout.alignment: Qt.AlignHCenter; text: "DNS 查询工具"; color: FaceATheme.textMain; font.bold: true }
                Text { Layout.alignment: Qt.AlignHCenter; text: "输入域名并选择记录类型开始查询"; color: FaceATheme.textSecondary }
            }

            DnsResultView {
                Layout.fillWidth: true
                visible: dns.hasResult
                result: dns.result
                onCopy: (index) => dns.copyRecord(index)
            }
        }
    }

    Popup {
        id: historySheet
        objectName: "dnsHistorySheet"
        modal: true
        focus: true
        width: parent ? parent.width : 0
        height: parent ? parent.height * 0.6 : 0
        y: parent ? parent.height - height : 0
        padding: 0
        background: Rectangle { color: FaceATheme.surface; radius: 16 }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8
            Rectangle { Layout.alignment: Qt.AlignHCenter; width: 40; height: 4; radius: 2; color: FaceATheme.textSecondary }
            RowLayout {
                Layout.fillWidth: true
                Text { text: "历史记录"; color: FaceATheme.textMain; font.bold: true; Layout.fillWidth: true }
                Button {
                    objectName: "dnsClearHistory"
                    visible: dns.history.length > 0
                    text: "清空"
                    flat: true
                    palette.windowText: "#EF4444"
                    onClicked: dns.clearHistory()
                }
            }
            Rectangle { Layout.fillWidth: true; height: 1; color: FaceATheme.divider }
            Text {
                objectName: "dnsHistoryEmpty"
                Layout.alignment: Qt.AlignHCenter
                visible: dns.history.length === 0
                text: "暂无历史记录"
                color: FaceATheme.textSecondary
            }
            ListView {
                objectName: "dnsHistoryList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: dns.history.length > 0
                clip: true
                spacing: 8
                model: dns.history
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    required property int index
                    objectName: "dnsHistoryEntry"
                    width: ListView.view ? ListView.view.width : 0
                    height: 72
                    radius: 10
                    color: FaceATheme.pageBackground
                    Column {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text { text: entry.modelData.type + "  " + (entry.modelData.ok ? "成功" : "失败"); color: entry.modelData.ok ? "#22C55E" : "#EF4444" }
                        Text { width: entry.width - 24; text: entry.modelData.domain; color: FaceATheme.textMain; elide: Text.ElideMiddle }
                        Text { text: "用时 " + entry.modelData.responseTime + "ms · " + entry.modelData.count + " 条记录"; color: FaceATheme.textSecondary; font.pixelSize: 12 }
                    }
                    // Shows that result again (nothing is sent) and closes the sheet.
                    MouseArea { anchors.fill: parent; onClicked: dns.showHistoryEntry(entry.index) }
                }
            }
        }
    }

    ToolSnackBar { id: snack }
}
