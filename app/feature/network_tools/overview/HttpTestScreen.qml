pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The HTTP tester: URL, method, headers, body, the result sheet and the history sheet.
// HttpTestController decides; this page lays out.
ToolPageFrame {
    id: screen

    controller: http
    heading: "HTTP 测试"
    namePrefix: "http"
    actions: [
        ToolIconButton {
            objectName: "httpHistoryButton"
            iconName: "history"
            tip: "历史记录"
            onClicked: {
                http.openHistory()
                historySheet.open()
            }
        },
        ToolIconButton {
            objectName: "httpTemplatesButton"
            iconName: "tag"
            tip: "快速模板"
            onClicked: templateMenu.open()
            ModalMenu {
                id: templateMenu
                objectName: "httpTemplateMenu"
                y: parent.height
                // Right-aligned under its button and kept inside the window.
                x: parent.width - width
                margins: 8
                width: Math.min(360, screen.width - 16)
                // The face's surface under its own text colours, in either theme.
                background: Rectangle {
                    implicitWidth: 200
                    radius: 8
                    color: FaceATheme.surface
                    border.color: FaceATheme.divider
                }
                Repeater {
                    model: http.templates
                    delegate: MenuItem {
                        id: templateItem
                        required property var modelData
                        required property int index
                        objectName: "httpTemplate_" + index
                        text: modelData.name + "\n" + modelData.method + " " + modelData.url
                        onTriggered: http.chooseTemplate(index)
                        background: Rectangle { color: templateItem.highlighted ? FaceATheme.chipFill : "transparent" }
                        contentItem: Column {
                            leftPadding: 12
                            rightPadding: 12
                            Text {
                                width: parent.width - 24
                                text: templateItem.modelData.name
                                color: FaceATheme.textMain
                                font.bold: true
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width - 24
                                text: templateItem.modelData.method + " " + templateItem.modelData.url
                                color: FaceATheme.textSecondary
                                elide: Text.ElideRight
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }
        }
    ]

    HttpTestController {
        id: http
        onMessage: (text) => snack.show(text)
        onResultReady: resultSheet.open()
        onHistoryClosed: historySheet.close()
    }

    ToolPageScroll {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: sendBar.top
        boundsBehavior: Flickable.DragAndOvershootBounds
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

    Rectangle {
        id: sendBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 72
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

    WindowLayer {
        id: headerDialog
        objectName: "httpHeaderDialog"
        owner: screen
        dimColor: Qt.rgba(0, 0, 0, 0.3)
        onBarrierTapped: headerDialog.close()
        onEscapePressed: headerDialog.close()

        // A header without a name is not added: the dialog stays with what was typed, and the
        // controller says why.
        function accept() {
            if (!http.addHeader(keyField.text, valueField.text)) return
            keyField.text = ""
            valueField.text = ""
            headerDialog.close()
        }

        Rectangle {
            anchors.centerIn: parent
            width: headerColumn.implicitWidth + 24
            height: headerColumn.implicitHeight + 24
            radius: 12
            color: FaceATheme.surface
            border.color: FaceATheme.divider

            ColumnLayout {
                id: headerColumn
                x: 12
                y: 12
                spacing: 8
                Text {
                    text: "添加 Header"
                    color: FaceATheme.textMain
                    font.bold: true
                    font.pixelSize: 16
                }
                // The fields of the page, hints in the face's hint colour: readable in both themes.
                TextField {
                    id: keyField
                    objectName: "httpHeaderKey"
                    Layout.preferredWidth: 260
                    placeholderText: "Content-Type"
                    placeholderTextColor: FaceATheme.placeholder
                    color: FaceATheme.textMain
                    background: Rectangle { radius: 8; color: FaceATheme.fieldFill }
                }
                TextField {
                    id: valueField
                    objectName: "httpHeaderValue"
                    Layout.preferredWidth: 260
                    placeholderText: "application/json"
                    placeholderTextColor: FaceATheme.placeholder
                    color: FaceATheme.textMain
                    background: Rectangle { radius: 8; color: FaceATheme.fieldFill }
                }
                // The buttons take the face's colours here: this Qt hands a popup's palette to its
                // controls once, when it is made, so inherited colours keep that theme.
                Row {
                    palette.window: FaceATheme.surface
                    palette.windowText: FaceATheme.accentText
                    palette.button: FaceATheme.buttonFill
                    palette.buttonText: FaceATheme.onButton
                    palette.highlight: FaceATheme.accentText
                    palette.mid: FaceATheme.divider
                    Layout.alignment: Qt.AlignRight
                    layoutDirection: Qt.RightToLeft
                    spacing: 8
                    Button { objectName: "httpHeaderAdd"; text: "添加"; onClicked: headerDialog.accept() }
                    Button { text: "取消"; flat: true; onClicked: headerDialog.close() }
                }
            }
        }
    }

    HttpResultSheet {
        id: resultSheet
        owner: screen
        sheet: http.sheet
        tab: http.sheetTab
        onTabChosen: (index) => http.sheetTab = index
        onCopy: http.copyBody()
        onSave: http.saveBody()
        // The whole body and the shown text go with the sheet.
        onClosed: http.sheetClosed()
    }

    ToolHistorySheet {
        id: historySheet
        objectName: "httpHistorySheet"
        owner: screen
        namePrefix: "http"
        showCount: true
        entries: http.history
        onClearRequested: http.clearHistory()
        card: Rectangle {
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
                    color: entry.modelData.hasResult ? FaceATheme[entry.modelData.statusTone] : FaceATheme.textSecondary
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

    // Above the send bar: a message never covers "发送请求".
    ToolSnackBar { id: snack; clearance: sendBar.height }
}
