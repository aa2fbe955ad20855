pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The HTTP tester's result sheet: the summary card, then the Body and Headers tabs.
WindowLayer {
    id: sheet

    property var sheet: ({})
    // The tab lit and shown (the controller's): 0 Body, 1 Headers.
    property int tab: 0

    signal copy()
    signal save()
    signal tabChosen(int index)

    objectName: "httpResultSheet"
    dimColor: Qt.rgba(0, 0, 0, 0.3)
    onBarrierTapped: sheet.close()
    onEscapePressed: sheet.close()

    readonly property color kindColor: sheet.sheet.kind === HttpTestController.ResultFailure ? Theme.palette.danger
                                     : sheet.sheet.kind === HttpTestController.ResultSuccess ? Theme.palette.success
                                     : Theme.palette.warning
    // The summary card: the kind's wash over the sheet, and the kind's hue made dark (light)
    // enough to read on it.
    readonly property color kindFill: Qt.tint(FaceATheme.surface, Qt.rgba(sheet.kindColor.r, sheet.kindColor.g, sheet.kindColor.b, 0.12))
    readonly property color kindInk: Theme.readableShade(sheet.kindColor, sheet.kindFill)

    Rectangle {
        width: parent.width
        height: parent.height * 0.7
        y: parent.height - height
        color: FaceATheme.surface
        radius: 16

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 8
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 72
                radius: 10
                color: sheet.kindFill
                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 12
                    Column {
                        Layout.fillWidth: true
                        Text { objectName: "httpResultTitle"; text: sheet.sheet.title || ""; color: sheet.kindInk; font.bold: true; font.pixelSize: 18 }
                        Text {
                            objectName: "httpResultLine"
                            width: parent.width
                            text: sheet.sheet.line || ""
                            color: FaceATheme.textMain
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                    ToolIconButton { objectName: "httpCopyBody"; iconName: "copy"; tip: "复制响应"; onClicked: sheet.copy() }
                }
            }
            Text {
                objectName: "httpResultFrom"
                Layout.fillWidth: true
                visible: !!sheet.sheet.from
                text: sheet.sheet.from || ""
                color: FaceATheme.textSecondary
                font.pixelSize: 12
                elide: Text.ElideMiddle
            }
            // A long answer: what the preview shows of it, and the whole to copy or save.
            RowLayout {
                Layout.fillWidth: true
                visible: !!sheet.sheet.truncated
                // A popup's controls keep the palette of the theme the popup was made in (this Qt
                // hands a popup's palette down once): the flat buttons' ink is set here, so it
                // follows the theme.
                palette.windowText: FaceATheme.accentText
                palette.highlight: FaceATheme.accentText
                palette.button: FaceATheme.chipFill
                palette.mid: FaceATheme.divider
                Text {
                    objectName: "httpPreviewNote"
                    Layout.fillWidth: true
                    text: sheet.sheet.previewNote || ""
                    color: FaceATheme.textMain
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                }
                Button { objectName: "httpCopyWhole"; text: "复制全部"; flat: true; onClicked: sheet.copy() }
                Button { objectName: "httpSaveWhole"; text: "保存全部"; flat: true; onClicked: sheet.save() }
            }
            // Lit by the controller's tab alone, as the pane below is shown by it.
            ToolTabRow {
                Layout.fillWidth: true
                namePrefix: "httpSheetTab_"
                labels: ["Body", "Headers"]
                current: sheet.tab
                onChosen: (index) => sheet.tabChosen(index)
            }
            StackLayout {
                objectName: "httpSheetPanes"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: sheet.tab
                ScrollView {
                    clip: true
                    TextArea {
                        objectName: "httpResultBody"
                        readOnly: true
                        selectByMouse: true
                        text: sheet.sheet.body || ""
                        font.family: "monospace"
                        color: sheet.sheet.empty ? FaceATheme.textSecondary : FaceATheme.textMain
                        wrapMode: TextEdit.WrapAnywhere
                    }
                }
                ListView {
                    clip: true
                    spacing: 6
                    model: sheet.sheet.headers || []
                    delegate: Column {
                        id: headerItem
                        required property var modelData
                        width: ListView.view ? ListView.view.width : 0
                        Text { text: headerItem.modelData.name; color: FaceATheme.accentText; font.bold: true }
                        TextEdit {
                            width: parent.width
                            readOnly: true
                            selectByMouse: true
                            text: headerItem.modelData.value
                            font.family: "monospace"
                            color: FaceATheme.textMain
                            wrapMode: TextEdit.WrapAnywhere
                        }
                    }
                }
            }
        }
    }
}
