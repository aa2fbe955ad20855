pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The WHOIS tool: a domain's registration or an address's location on two tabs, the last
// result and the history sheet. WhoisController decides; this page lays out.
ToolPageFrame {
    id: screen

    // The tab the hub's card asked for: 0 domain ("Whois"), 1 IP ("IP 查询").
    property int initialTab: 0

    controller: whois
    heading: whois.heading
    namePrefix: "whois"
    actions: ToolIconButton {
        objectName: "whoisHistoryButton"
        iconName: "history"
        tip: "历史记录"
        onClicked: {
            whois.openHistory()
            historySheet.open()
        }
    }

    WhoisController {
        id: whois
        Component.onCompleted: openOn(screen.initialTab)
        onMessage: (text) => snack.show(text)
        onHistoryClosed: historySheet.close()
    }

    ToolPageScroll {
        id: pageScroll
        objectName: "whoisScroll"
        anchors.fill: parent

        ToolCard {
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    model: ["域名查询", "IP查询"]
                    delegate: Button {
                        required property string modelData
                        required property int index
                        objectName: "whoisTab_" + index
                        Layout.fillWidth: true
                        text: modelData
                        // Selected by the binding below alone: a click on the chosen one leaves it chosen.
                        checkable: false
                        checked: whois.tab === index
                        onClicked: whois.tab = index
                    }
                }
            }
            TextField {
                objectName: "whoisInputField"
                Layout.fillWidth: true
                text: whois.input
                placeholderText: whois.hint
                placeholderTextColor: FaceATheme.placeholder
                leftPadding: 36
                color: FaceATheme.textMain
                inputMethodHints: Qt.ImhUrlCharactersOnly
                background: Rectangle { radius: 8; color: FaceATheme.fieldFill }
                onTextEdited: whois.input = text
                AppSvgIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; assetName: "assets/icons/fa-globe.svg"; size: 18; color: FaceATheme.textSecondary }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: whois.presets
                    delegate: Button {
                        required property string modelData
                        text: modelData
                        flat: true
                        onClicked: whois.usePreset(modelData)
                    }
                }
            }
            Button {
                objectName: "whoisQueryButton"
                Layout.fillWidth: true
                enabled: !whois.busy
                text: whois.busy ? "" : "开始查询"
                icon.source: whois.busy ? "" : AppIcons.url("assets/icons/search.svg")
                font.bold: true
                onClicked: whois.query()
                BusyIndicator {
                    objectName: "whoisBusy"
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: whois.busy
                    running: visible
                    // Drawn in the accent on the disabled button, in either theme.
                    palette.dark: FaceATheme.accent
                    palette.disabled.dark: FaceATheme.accent
                }
            }
        }

        // Nothing looked up on this tab yet: in the middle of the room under the card.
        ToolEmptyState {
            objectName: "whoisEmptyState"
            visible: !whois.hasResult
            scroll: pageScroll
            iconName: "assets/icons/fa-info-circle.svg"
            title: "Whois " + whois.kind + "查询"
            line: "输入" + whois.kind + "地址开始查询"
        }

        WhoisResultView {
            Layout.fillWidth: true
            visible: whois.hasResult
            result: whois.result
            onCopy: (text) => whois.copyText(text)
        }
    }

    // Two tabs, domains and addresses; the domain tab each time it opens.
    ToolHistorySheet {
        id: historySheet
        objectName: "whoisHistorySheet"
        owner: screen
        namePrefix: "whois"
        count: whois.domainHistory.length + whois.ipHistory.length
        onClearRequested: whois.clearHistory()
        body: ColumnLayout {
            spacing: 8
            // Lit by the controller's tab alone, as the list below is shown by it.
            ToolTabRow {
                Layout.fillWidth: true
                namePrefix: "whoisHistoryTab_"
                labels: ["域名 (" + whois.domainHistory.length + ")", "IP (" + whois.ipHistory.length + ")"]
                current: whois.historyTab
                onChosen: (index) => whois.historyTab = index
            }
            StackLayout {
                objectName: "whoisHistoryPanes"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: whois.historyTab
                ToolHistoryList { namePrefix: "whoisDomain"; entries: whois.domainHistory; card: WhoisHistoryCard { onChosen: index => whois.showHistoryEntry(0, index) } }
                ToolHistoryList { namePrefix: "whoisIp"; entries: whois.ipHistory; card: WhoisHistoryCard { onChosen: index => whois.showHistoryEntry(1, index) } }
            }
        }
    }

    ToolSnackBar { id: snack }
}
