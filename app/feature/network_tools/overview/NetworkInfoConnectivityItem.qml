import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// One connectivity check: tap to connect; the time, or why it failed ("拒绝连接", "超时"), once tried.
Rectangle {
    id: item

    required property var modelData
    required property int index

    signal tapped(int index)

    objectName: "networkInfoCheck_" + index
    implicitHeight: row.implicitHeight + 20
    radius: 10
    color: FaceATheme.rowFill

    RowLayout {
        id: row
        x: 10
        y: 10
        width: parent.width - 20
        spacing: 8
        AppSvgIcon {
            assetName: "assets/icons/" + (item.modelData.state === "ok" ? "check" : item.modelData.state === "failed" ? "close" : "circle-outline") + ".svg"
            size: 16
            color: item.modelData.state === "ok" ? Theme.palette.success : item.modelData.state === "failed" ? Theme.palette.danger : FaceATheme.textSecondary
        }
        Column {
            Layout.fillWidth: true
            Text { text: item.modelData.label; color: FaceATheme.textMain }
            Text { text: item.modelData.endpoint; textFormat: Text.PlainText; color: FaceATheme.textSecondary; font.family: "monospace"; font.pixelSize: 11 }
        }
        BusyIndicator {
            visible: item.modelData.state === "testing"
            running: visible
            implicitWidth: 20
            implicitHeight: 20
        }
        Text {
            objectName: "networkInfoCheckResult_" + item.index
            visible: item.modelData.state !== "testing"
            text: item.modelData.state === "ok" ? item.modelData.time
                : item.modelData.state === "failed" ? item.modelData.failure : "点击测试"
            color: item.modelData.state === "ok" ? Theme.palette.success : item.modelData.state === "failed" ? Theme.palette.danger : FaceATheme.accent
            font.pixelSize: 12
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: item.tapped(item.index)
    }
}
