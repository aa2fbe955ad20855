pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// A tool page's yes/no question (whether to clear its history), in face A's colours: it shows
// while the page's controller asks and lies above the page's sheets. Cancel, Esc or a click
// beside it answers no; the red button yes.
WindowLayer {
    id: dialog

    // The page's controller: its question shows; the answer goes back to it.
    property ToolPageController controller
    readonly property var question: controller ? controller.question : ({})
    readonly property bool asking: question.title !== undefined

    objectName: "toolQuestionDialog"
    shown: dialog.asking
    z: 950
    dimColor: Qt.rgba(0, 0, 0, 0.4)
    // Esc or a click beside it: a no.
    onBarrierTapped: if (dialog.asking && dialog.controller) dialog.controller.answerQuestion(false)
    onEscapePressed: if (dialog.asking && dialog.controller) dialog.controller.answerQuestion(false)

    Rectangle {
        objectName: "toolQuestionCard"
        anchors.centerIn: parent
        width: Math.min(340, dialog.width - 48)
        height: questionColumn.implicitHeight + 40
        radius: 16
        color: FaceATheme.surface
        border.width: 1
        border.color: FaceATheme.divider

        ColumnLayout {
            id: questionColumn
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 10
            Text {
                Layout.fillWidth: true
                text: dialog.question.title || ""
                wrapMode: Text.Wrap
                color: FaceATheme.textMain
                font.pixelSize: 18
                font.bold: true
            }
            Text {
                Layout.fillWidth: true
                text: dialog.question.message || ""
                wrapMode: Text.Wrap
                color: FaceATheme.textSecondary
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8
                spacing: 8
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "toolQuestionCancel"
                    text: dialog.question.cancelText || ""
                    flat: true
                    palette.windowText: FaceATheme.textMain
                    palette.buttonText: FaceATheme.textMain
                    onClicked: dialog.controller.answerQuestion(false)
                }
                // Red words on the card: readable in both themes, and plainly the one that clears.
                Button {
                    objectName: "toolQuestionConfirm"
                    text: dialog.question.confirmText || ""
                    flat: true
                    font.bold: true
                    palette.windowText: FaceATheme.danger
                    palette.buttonText: FaceATheme.danger
                    onClicked: dialog.controller.answerQuestion(true)
                }
            }
        }
    }
}
