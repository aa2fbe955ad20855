pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavrel.App

// An entry of the WHOIS history sheet: done or failed, what was looked up and what it gave.
// A tap asks for that result again (`chosen`).
Rectangle {
    id: entry

    required property var modelData
    required property int index

    signal chosen(int index)

    width: ListView.view ? ListView.view.width : 0
    height: content.implicitHeight + 20
    radius: 10
    color: FaceATheme.pageBackground
    RowLayout {
        id: content
        x: 12
        width: parent.width - 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        AppSvgIcon { assetName: entry.modelData.ok ? "assets/icons/check.svg" : "assets/icons/close.svg"; size: 16; color: entry.modelData.ok ? FaceATheme.success : FaceATheme.danger }
        // Takes what the row leaves beside the time, however long its texts: they are cut,
        // the time stays on the card.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.minimumWidth: 0
            spacing: 2
            Text { Layout.fillWidth: true; Layout.preferredWidth: 1; text: entry.modelData.title; textFormat: Text.PlainText; color: FaceATheme.textMain; elide: Text.ElideRight }
            Text { Layout.fillWidth: true; Layout.preferredWidth: 1; visible: text !== ""; text: entry.modelData.line; textFormat: Text.PlainText; color: FaceATheme.textSecondary; font.pixelSize: 12; elide: Text.ElideRight }
            Text { Layout.fillWidth: true; Layout.preferredWidth: 1; visible: text !== ""; text: entry.modelData.extra; textFormat: Text.PlainText; color: FaceATheme.textSecondary; font.pixelSize: 12; elide: Text.ElideRight }
        }
        Text { objectName: "whoisHistoryTime"; visible: text !== ""; text: entry.modelData.trailing; color: FaceATheme.textSecondary; font.pixelSize: 12 }
    }
    MouseArea { anchors.fill: parent; onClicked: entry.chosen(entry.index) }
}
