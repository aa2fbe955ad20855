pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The WHOIS tool: a domain's registration or an address's location on two tabs, the last
// result and the history sheet. WhoisController decides; this page lays out.
Rectangle {
    id: screen

    property bool showBack: false
    // Given by the hub like every pushed tool; the page shows its own title.
    property string title
    // The tab the hub's card asked for: 0 domain ("Whois"), 1 IP ("IP 查询").
    property int initialTab: 0

    signal back()

    color: FaceATheme.pageBackground

    WhoisController {
        id: whois
        Component.onCompleted: tab = screen.initialTab
        onMessage: (text) => snack.show(text)
        onHistoryClosed: historySheet.close()
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: whois.status === ToolPageController.Waiting
        running: visible
    }
    Text {
        objectName: "whoisFailure"
        anchors.centerIn: parent
        visible: whois.status === ToolPageController.Failed
        text: whois.failureText
        color: FaceATheme.textMain
    }

    ToolTopBar {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        visible: whois.status === ToolPageController.Ready
        title: "Whois 查询"
        showBack: screen.showBack
        onBack: screen.back()

        ToolIconButton {
            objectName: "whoisHistoryButton"
            iconName: "history"
            tip: "历史记录"
            onClicked: {
                whois.openHistory()
                historySheet.open()
            }
        }
    }

    Flickable {
        id: flick
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: whois.status === ToolPageController.Ready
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
                implicitHeight: card.implicitHeight + 32
                radius: 12
                color: FaceATheme.surface

                ColumnLayout {
                    id: card
                    x: 16
                    y: 16
                    width: parent.width - 32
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
            }

            // Nothing looked up on this tab yet.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 24
                visible: !whois.hasResult
                spacing: 6
                AppSvgIcon { Layout.alignment: Qt.AlignHCenter; assetName: "assets/icons/fa-info-circle.svg"; size: 44; color: FaceATheme.textSecondary }
                Text { Layout.alignment: Qt.AlignHCenter; text: "Whois " + whois.kind + "查询"; color: FaceATheme.textMain; font.bold: true }
                Text { Layout.alignment: Qt.AlignHCenter; text: "输入" + whois.kind + "地址开始查询"; color: FaceATheme.textSecondary }
            }

            WhoisResultView {
                Layout.fillWidth: true
                visible: whois.hasResult
                result: whois.result
                onCopy: (text) => whois.copyText(text)
            }
        }
    }

    Popup {
        id: historySheet
        objectName: "whoisHistorySheet"
        modal: true
        focus: true
        width: parent ? parent.width : 0
        height: parent ? parent.height * 0.6 : 0
        y: parent ? parent.height - height : 0
        padding: 0
        background: Rectangle { color: FaceATheme.surface; radius: 16 }
        onOpened: historyTabs.currentIndex = 0

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8
            Rectangle { Layout.alignment: Qt.AlignHCenter; width: 40; height: 4; radius: 2; color: FaceATheme.textSecondary }
            RowLayout {
                Layout.fillWidth: true
                Text { text: "历史记录"; color: FaceATheme.textMain; font.bold: true; Layout.fillWidth: true }
                Button {
                    objectName: "whoisClearHistory"
                    visible: whois.domainHistory.length + whois.ipHistory.length > 0
                    text: "清空"
                    flat: true
                    palette.windowText: "#EF4444"
                    onClicked: whois.clearHistory()
                }
            }
            TabBar {
                id: historyTabs
                Layout.fillWidth: true
                TabButton { text: "域名 (" + whois.domainHistory.length + ")" }
                TabButton { text: "IP (" + whois.ipHistory.length + ")" }
            }
            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: historyTabs.currentIndex
                WhoisHistoryList { entries: whois.domainHistory }
                WhoisHistoryList { entries: whois.ipHistory }
            }
        }
    }

    ToolSnackBar { id: snack }
}
