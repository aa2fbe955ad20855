pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The HTTP tester: URL, method, headers, body, the result sheet and the history sheet.
// HttpTestController decides; this page lays out.
Rectangle {
    id: screen

    property bool showBack: false
    // Given by the hub like every pushed tool; the page shows its own title.
    property string title

    signal back()

    color: FaceATheme.pageBackground

    HttpTestController {
        id: http
        onMessage: (text) => snack.show(text)
        onResultReady: resultSheet.open()
        onHistoryClosed: historySheet.close()
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: http.status === ToolPageController.Waiting
        running: visible
    }
    Text {
        anchors.centerIn: parent
        visible: http.status === ToolPageController.Failed
        text: http.failureText
        color: FaceATheme.textMain
    }

    ToolTopBar {
        id: topBar
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        visible: http.status === ToolPageController.Ready
        title: "HTTP 测试"
        showBack: screen.showBack
        onBack: screen.back()

        ToolIconButton {
            objectName: "httpHistoryButton"
            iconName: "history"
            tip: "历史记录"
            onClicked: {
                http.openHistory()
                historySheet.open()
            }
        }
        ToolIconButton {
            objectName: "httpTemplatesButton"
            iconName: "tag"
            tip: "快速模板"
            onClicked: templateMenu.open()
            Menu {
                id: templateMenu
                objectName: "httpTemplateMenu"
                y: parent.height
                // Right-aligned under its button and kept inside the window.
                x: parent.width - width
                margins: 8
                width: Math.min(360, screen.width - 16)
                Repeater {
                    model: http.templates
                    delegate: MenuItem {
                        id: templateItem
                        required property var modelData
                        required property int index
                        objectName: "httpTemplate_" + index
                        text: modelData.name + "\n" + modelData.method + " " + modelData.url
                        onTriggered: http.chooseTemplate(index)
                        contentItem: Column {
                            leftPadding: 12
                            rightPadding: 12
                            Text {
                                width: parent.width - 24
                                text: templateItem.modelData.name
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width - 24
                                text: templateItem.modelData.method + " " + templateItem.modelData.url
                                elide: Text.ElideRight
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }
        }
    }

    Flickable {
        id: flick
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: sendBar.top
        visible: http.status === ToolPageController.Ready
        contentHeight: column.implicitHeight + 32
        clip: true

        ColumnLayout {
            id: column
            x: 16
            y: 8
            width: flick.width - 32
            spacing: 10

            Text { text: "URL"; color: FaceATheme.textMain; font.bold: true }
            TextField {
                objectName: "httpUrlField"
                Layout.fillWidth: true
                text: http.url
                placeholderText: "https://api.example.com/v1/status"
                placeholderTextColor: FaceATheme.placeholder
                leftPadding: 36
                color: FaceATheme.textMain
                inputMethodHints: Qt.ImhUrlCharactersOnly
                background: Rectangle { radius: 8; color: FaceATheme.fieldFill }
                onTextEdited: http.url = text
                AppSvgIcon { x: 10; anchors.verticalCenter: parent.verticalCenter; assetName: "assets/icons/link.svg"; size: 18; color: FaceATheme.textSecondary }
            }
            Text { text: "HTTP Method"; color: FaceATheme.textMain; font.bold: true }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: http.methods
                    delegate: Button {
                        required property string modelData
                        required property int index
                        objectName: "httpMethod_" + modelData
                        text: modelData
                        // Selected by the binding below alone: a click on the chosen one leaves it chosen.
                        checkable: false
                        checked: http.method === index
                        onClicked: http.method = index
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Text { text: "Headers"; color: FaceATheme.textMain; font.bold: true; Layout.fillWidth: true }
                Button { objectName: "httpAddHeader"; text: "＋ 添加"; flat: true; onClicked: headerDialog.open() }
            }
            Rectangle {
                Layout.fillWidth: true
                visible: http.headers.length === 0
                implicitHeight: 44
                radius: 8
                color: "transparent"
                border.color: FaceATheme.divider
                Text { anchors.centerIn: parent; text: "暂无自定义请求头"; color: FaceATheme.textSecondary }
            }
            Repeater {
                model: http.headers
                delegate: RowLayout {
                    id: headerRow
                    required property var modelData
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: headerRow.modelData.name + ": " + headerRow.modelData.value
                        font.family: "monospace"
                        color: FaceATheme.textMain
                        elide: Text.ElideRight
                    }
                    ToolIconButton { iconName: "close"; tip: "删除请求头"; onClicked: http.removeHeader(headerRow.modelData.name) }
                }
            }
            Text { visible: http.showBody; text: "Request Body"; color: FaceATheme.textMain; font.bold: true }
            TextArea {
                objectName: "httpBodyField"
                Layout.fillWidth: true
                Layout.preferredHeight: 140
                visible: http.showBody
                text: http.bodyText
                placeholderText: "{\"key\": \"value\"}"
                placeholderTextColor: FaceATheme.placeholder
                font.family: "monospace"
                color: FaceATheme.textMain
                wrapMode: TextEdit.WrapAnywhere
                background: Rectangle { radius: 8; color: FaceATheme.fieldFill }
                onTextChanged: http.bodyText = text
            }
        }
    }

    Rectangle {
        id: sendBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 72
        visible: http.status === ToolPageController.Ready
        color: FaceATheme.pageBackground
        Button {
            objectName: "httpSendButton"
            anchors.fill: parent
            anchors.margins: 12
            enabled: !http.busy
            text: http.busy ? "" : "发送请求"
            icon.source: http.busy ? "" : AppIcons.url("assets/icons/send.svg")
            onClicked: http.send()
            BusyIndicator {
                objectName: "httpBusy"
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: http.busy
                running: visible
                // Drawn in the accent on the disabled button, in either theme.
                palette.dark: FaceATheme.accent
                palette.disabled.dark: FaceATheme.accent
            }
        }
    }

    Dialog {
        id: headerDialog
        objectName: "httpHeaderDialog"
        anchors.centerIn: parent
        modal: true
        focus: true
        title: "添加 Header"
        ColumnLayout {
            TextField { id: keyField; objectName: "httpHeaderKey"; placeholderText: "Content-Type"; Layout.preferredWidth: 260 }
            TextField { id: valueField; objectName: "httpHeaderValue"; placeholderText: "application/json"; Layout.preferredWidth: 260 }
        }
        footer: Row {
            layoutDirection: Qt.RightToLeft
            spacing: 8
            padding: 8
            Button { objectName: "httpHeaderAdd"; text: "添加"; onClicked: headerDialog.accept() }
            Button { text: "取消"; flat: true; onClicked: headerDialog.reject() }
        }
        onAccepted: {
            http.addHeader(keyField.text, valueField.text)
            keyField.text = ""
            valueField.text = ""
        }
    }

    HttpResultSheet {
        id: resultSheet
        sheet: http.sheet
        onCopy: http.copyBody()
        onSave: http.saveBody()
        // The whole body and the shown text go with the sheet.
        onClosed: http.sheetClosed()
    }

    Popup {
        id: historySheet
        objectName: "httpHistorySheet"
        modal: true
        focus: true
        width: parent ? parent.width : 0
        height: parent ? parent.height * 0.6 : 0
        y: parent ? parent.height - height : 0
        background: Rectangle { color: FaceATheme.surface; radius: 16 }
        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Text { text: "历史记录"; color: FaceATheme.textMain; font.bold: true; Layout.fillWidth: true }
                Text { text: http.history.length + " 条"; color: FaceATheme.textSecondary }
                Button {
                    objectName: "httpClearHistory"
                    visible: http.history.length > 0
                    text: "清空"
                    flat: true
                    palette.buttonText: "#EF4444"
                    onClicked: http.clearHistory()
                }
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                visible: http.history.length === 0
                text: "暂无历史记录"
                color: FaceATheme.textSecondary
            }
            ListView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 8
                model: http.history
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    required property int index
                    width: ListView.view ? ListView.view.width : 0
                    height: 76
                    radius: 10
                    color: FaceATheme.pageBackground
                    Column {
                        x: 12
                        width: parent.width - 24
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            text: entry.modelData.method + "   " + (entry.modelData.hasResult ? entry.modelData.status : "无响应")
                            color: entry.modelData.hasResult ? entry.modelData.statusColor : FaceATheme.textSecondary
                            font.bold: true
                        }
                        Text { width: parent.width; text: entry.modelData.url; color: FaceATheme.textMain; elide: Text.ElideRight }
                        Text {
                            visible: entry.modelData.hasResult
                            text: "用时 " + (entry.modelData.time || "") + " · 大小 " + (entry.modelData.size || "")
                            color: FaceATheme.textSecondary
                            font.pixelSize: 12
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            historySheet.close()
                            http.showHistoryEntry(entry.index)
                        }
                    }
                }
            }
        }
    }

    ToolSnackBar { id: snack }
}
