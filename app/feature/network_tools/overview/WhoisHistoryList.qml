pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavrel.App

// One tab of the WHOIS history sheet: its entries newest first, or "暂无历史记录".
Item {
    id: list

    property var entries: []

    Text {
        anchors.centerIn: parent
        visible: list.entries.length === 0
        text: "暂无历史记录"
        color: FaceATheme.textSecondary
    }
    ListView {
        anchors.fill: parent
        visible: list.entries.length > 0
        clip: true
        spacing: 8
        model: list.entries
        delegate: Rectangle {
            id: entry
            required property var modelData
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
                AppSvgIcon { assetName: entry.modelData.ok ? "assets/icons/check.svg" : "assets/icons/close.svg"; size: 16; color: entry.modelData.ok ? Theme.palette.success : Theme.palette.danger }
                Column {
                    Layout.fillWidth: true
                    spacing: 2
                    Text { width: parent.width; text: entry.modelData.title; textFormat: Text.PlainText; color: FaceATheme.textMain; elide: Text.ElideRight }
                    Text { width: parent.width; visible: text !== ""; text: entry.modelData.line; textFormat: Text.PlainText; color: FaceATheme.textSecondary; font.pixelSize: 12; elide: Text.ElideRight }
                    Text { width: parent.width; visible: text !== ""; text: entry.modelData.extra; textFormat: Text.PlainText; color: FaceATheme.textSecondary; font.pixelSize: 12; elide: Text.ElideRight }
                }
                Text { visible: text !== ""; text: entry.modelData.trailing; color: FaceATheme.textSecondary; font.pixelSize: 12 }
            }
        }
    }
}
