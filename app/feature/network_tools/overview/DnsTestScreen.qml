pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The DNS tool: a name, a record type, the answer's records, and the history sheet.
// DnsTestController decides; this page lays out.
ToolPageFrame {
    id: screen

    controller: dns
    heading: "DNS 查询"
    namePrefix: "dns"
    actions: ToolIconButton {
        objectName: "dnsHistoryButton"
        iconName: "history"
        tip: "历史记录"
        onClicked: {
            dns.openHistory()
            historySheet.open()
        }
    }

    DnsTestController {
        id: dns
        onMessage: (text) => snack.show(text)
        onHistoryClosed: historySheet.close()
    }

    ToolPageScroll {
        id: pageScroll
        objectName: "dnsScroll"
        anchors.fill: parent

        ToolCard {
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

        // Nothing queried yet: in the middle of the room under the card.
        ToolEmptyState {
            objectName: "dnsEmptyState"
            visible: !dns.hasResult
            scroll: pageScroll
            glyph: "DNS"
            title: "DNS 查询工具"
            line: "输入域名并选择记录类型开始查询"
        }

        DnsResultView {
            Layout.fillWidth: true
            visible: dns.hasResult
            result: dns.result
            onCopy: (index) => dns.copyRecord(index)
        }
    }

    ToolHistorySheet {
        id: historySheet
        objectName: "dnsHistorySheet"
        owner: screen
        namePrefix: "dns"
        entries: dns.history
        onClearRequested: dns.clearHistory()
        card: Rectangle {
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
                Text { text: entry.modelData.type + "  " + (entry.modelData.ok ? "成功" : "失败"); color: entry.modelData.ok ? FaceATheme.success : FaceATheme.danger }
                Text { width: entry.width - 24; text: entry.modelData.domain; color: FaceATheme.textMain; elide: Text.ElideMiddle }
                Text { text: "用时 " + entry.modelData.responseTime + "ms · " + entry.modelData.count + " 条记录"; color: FaceATheme.textSecondary; font.pixelSize: 12 }
            }
            // Shows that result again (nothing is sent) and closes the sheet.
            MouseArea { anchors.fill: parent; onClicked: dns.showHistoryEntry(entry.index) }
        }
    }

    ToolSnackBar { id: snack }
}
