import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Tavrel.App

// One connectivity check: tap to connect; the time, or why it failed ("拒绝连接", "超时"), once tried.
Rectangle {
    id: item

    required property var modelData
    required property int index

    readonly property bool testing: modelData.state === NetworkInfoController.CheckTesting
    readonly property bool ok: modelData.state === NetworkInfoController.CheckOk
    readonly property bool failed: modelData.state === NetworkInfoController.CheckFailed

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
            assetName: "assets/icons/" + (item.ok ? "check" : item.failed ? "close" : "circle-outline") + ".svg"
            size: 16
            color: item.ok ? Theme.palette.success : item.failed ? Theme.palette.danger : FaceATheme.textSecondary
        }
        Column {
            Layout.fillWidth: true
            Text { text: item.modelData.label; color: FaceATheme.textMain }
            Text { text: item.modelData.endpoint; textFormat: Text.PlainText; color: FaceATheme.textSecondary; font.family: "monospace"; font.pixelSize: 11 }
        }
        BusyIndicator {
            visible: item.testing
            running: visible
            implicitWidth: 20
            implicitHeight: 20
        }
        Text {
            objectName: "networkInfoCheckResult_" + item.index
            visible: !item.testing
            text: item.ok ? item.modelData.time
                : item.failed ? item.modelData.failure : "点击测试"
            color: item.ok ? FaceATheme.success : item.failed ? FaceATheme.danger : FaceATheme.accentText
            font.pixelSize: 12
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: item.tapped(item.index)
    }
}
