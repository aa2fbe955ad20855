pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// A notification's details: its title and text, type, priority and time.
BrandDialog {
    id: details
    objectName: "smartNotificationsDetails"

    required property SmartNotificationsController centre
    readonly property var notification: details.centre.detailsNotification

    title: details.notification.title || ""
    message: details.notification.content || ""
    actions: [{ label: "关闭", isPrimary: true, onPressed: function() { details.centre.closeDialog() } }]
    Column {
        width: parent.width
        spacing: 6
        Repeater {
            model: details.notification.id !== undefined ? [
                { label: "类型", value: details.notification.detailsTypeLabel },
                { label: "优先级", value: details.notification.priorityLabel },
                { label: "创建时间", value: details.notification.detailsTime }
            ] : []
            delegate: Row {
                id: detailRow
                required property var modelData
                Text {
                    width: 80
                    text: detailRow.modelData.label + ":"
                    color: Theme.colors.onSurfaceVariant
                    font.pixelSize: 13
                }
                Text {
                    text: detailRow.modelData.value
                    color: Theme.colors.onSurface
                    font.pixelSize: 13
                }
            }
        }
    }
}
