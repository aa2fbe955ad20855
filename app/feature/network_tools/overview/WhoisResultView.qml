pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// The WHOIS screen's result card: the head line, then the information rows and name servers,
// or only the error box.
Rectangle {
    id: view

    property var result: ({})

    signal copy(string text)

    implicitHeight: body.implicitHeight + 32
    radius: 12
    color: FaceATheme.surface

    ColumnLayout {
        id: body
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 8

        // The head line: the mark, the name (cut when long) and the time, held at the
        // card's right edge by anchors, whatever the name's length.
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(title.implicitHeight, 18)
            AppSvgIcon {
                id: mark
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                assetName: view.result.ok ? "assets/icons/check.svg" : "assets/icons/close.svg"
                size: 18
                color: view.result.ok ? Theme.palette.success : Theme.palette.danger
            }
            Text {
                id: time
                objectName: "whoisResultTime"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: view.result.queryTime || ""
                color: FaceATheme.textSecondary
            }
            Text {
                id: title
                objectName: "whoisResultTitle"
                anchors.left: mark.right
                anchors.leftMargin: 6
                anchors.right: time.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: view.result.title || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: FaceATheme.textMain
                font.bold: true
            }
        }
        Rectangle {
            Layout.fillWidth: true
            visible: !view.result.ok
            implicitHeight: errorText.implicitHeight + 16
            radius: 8
            color: Theme.palette.dangerTint
            Text {
                id: errorText
                objectName: "whoisResultError"
                x: 8
                y: 8
                width: parent.width - 16
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: view.result.error || ""
                color: FaceATheme.errorBoxText
            }
        }
        Repeater {
            model: view.result.rows || []
            delegate: RowLayout {
                id: infoRow
                required property var modelData
                Layout.fillWidth: true
                spacing: 8
                Text { Layout.preferredWidth: 72; text: infoRow.modelData.label; color: FaceATheme.textSecondary }
                TextEdit {
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: infoRow.modelData.value
                    color: FaceATheme.textMain
                }
            }
        }
        Text {
            visible: (view.result.nameServers || []).length > 0
            Layout.topMargin: 4
            text: "DNS服务器"
            color: FaceATheme.textMain
            font.bold: true
        }
        Repeater {
            model: view.result.nameServers || []
            delegate: RowLayout {
                id: serverRow
                required property string modelData
                Layout.fillWidth: true
                AppSvgIcon { assetName: "assets/icons/lan.svg"; size: 16; color: FaceATheme.accentText }
                Text { Layout.fillWidth: true; text: serverRow.modelData; textFormat: Text.PlainText; color: FaceATheme.textMain; elide: Text.ElideRight }
                ToolIconButton {
                    iconName: "copy"
                    tip: "复制"
                    onClicked: view.copy(serverRow.modelData)
                }
            }
        }
    }
}
