pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavrel.App

// The DNS screen's answer: the summary card, the error box or the records.
ColumnLayout {
    id: view

    property var result: ({})

    signal copy(int index)

    spacing: 8

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: summary.implicitHeight + 32
        radius: 12
        color: FaceATheme.surface

        ColumnLayout {
            id: summary
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                AppSvgIcon { Layout.alignment: Qt.AlignTop; assetName: view.result.ok ? "assets/icons/check.svg" : "assets/icons/close.svg"; size: 16; color: view.result.ok ? FaceATheme.success : FaceATheme.danger }
                Text {
                    objectName: "dnsResultTitle"
                    // A long name breaks anywhere rather than run past the card.
                    Layout.fillWidth: true
                    wrapMode: Text.WrapAnywhere
                    text: view.result.domain || ""
                    color: view.result.ok ? FaceATheme.success : FaceATheme.danger
                    font.bold: true
                }
            }
            Text { objectName: "dnsResultType"; Layout.fillWidth: true; wrapMode: Text.WrapAnywhere; text: "查询类型: " + (view.result.queryType || ""); color: FaceATheme.textMain }
            Text { objectName: "dnsResultServer"; Layout.fillWidth: true; wrapMode: Text.WrapAnywhere; text: "DNS服务器: " + (view.result.dnsServer || ""); color: FaceATheme.textMain }
            Text { text: "响应时间: " + (view.result.responseTime || ""); color: FaceATheme.textMain }
            Text { objectName: "dnsResultCount"; text: "记录数量: " + (view.result.count || 0); color: FaceATheme.textMain }
            Rectangle {
                Layout.fillWidth: true
                visible: !!view.result.error
                implicitHeight: errorText.implicitHeight + 16
                radius: 8
                color: Theme.palette.dangerTint
                Text {
                    id: errorText
                    objectName: "dnsResultError"
                    x: 8
                    y: 8
                    width: parent.width - 16
                    wrapMode: Text.Wrap
                    text: view.result.error || ""
                    color: FaceATheme.errorBoxText
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        visible: !!view.result.empty
        implicitHeight: 48
        radius: 8
        color: FaceATheme.surface
        Text {
            objectName: "dnsNoRecords"
            anchors.centerIn: parent
            text: "未找到相关DNS记录"
            color: FaceATheme.textSecondary
        }
    }

    Text {
        visible: (view.result.count || 0) > 0
        text: "DNS 记录"
        color: FaceATheme.textMain
        font.bold: true
    }
    Repeater {
        model: view.result.records || []
        delegate: Rectangle {
            id: card
            required property var modelData
            required property int index
            objectName: "dnsRecordCard"
            Layout.fillWidth: true
            implicitHeight: cardColumn.implicitHeight + 24
            radius: 10
            color: FaceATheme.surface
            ColumnLayout {
                id: cardColumn
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 2
                RowLayout {
                    Layout.fillWidth: true
                    Text { objectName: "dnsRecordType"; text: card.modelData.type; color: FaceATheme.accentText; font.bold: true; Layout.fillWidth: true }
                    Text { visible: card.modelData.ttl !== ""; text: card.modelData.ttl; color: FaceATheme.textSecondary }
                }
                Text { Layout.fillWidth: true; wrapMode: Text.WrapAnywhere; text: card.modelData.name; color: FaceATheme.textSecondary; font.pixelSize: 12 }
                TextEdit {
                    objectName: "dnsRecordValue"
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    text: card.modelData.value
                    color: FaceATheme.textMain
                    font.family: "monospace"
                    font.bold: true
                }
                Text { visible: card.modelData.priority !== ""; text: card.modelData.priority; color: FaceATheme.textSecondary }
            }
            MouseArea { anchors.fill: parent; z: -1; onClicked: view.copy(card.index) }
        }
    }
}
