pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The notification centre's statistics: sent, read and acted on, of the list as it stands.
BrandDialog {
    id: stats
    objectName: "smartNotificationsStats"

    required property SmartNotificationsController centre

    title: "通知统计"
    actions: [{ label: "关闭", isPrimary: true, onPressed: function() { stats.centre.closeDialog() } }]
    Column {
        width: parent.width
        spacing: 8
        Repeater {
            model: [
                { label: "总发送数", value: stats.centre.totalSent },
                { label: "已读数量", value: stats.centre.totalRead },
                { label: "已操作数", value: stats.centre.totalActioned }
            ]
            delegate: Item {
                id: statRow
                required property var modelData
                width: parent.width
                height: 24
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: statRow.modelData.label
                    color: Theme.colors.onSurface
                    font.pixelSize: 14
                }
                Text {
                    objectName: "smartNotificationsStat-" + statRow.modelData.label
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: String(statRow.modelData.value)
                    color: Theme.colors.onSurface
                    font.pixelSize: 14
                    font.bold: true
                }
            }
        }
    }
}
