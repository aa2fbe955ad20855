import QtQuick
import Tavrel.App

// The question before every notification goes.
BrandDialog {
    id: clear
    objectName: "smartNotificationsClear"

    required property SmartNotificationsController centre

    title: "清空所有通知"
    message: "确定要清空所有通知吗？此操作不可撤销。"
    actions: [
        { label: "取消", isPrimary: false, onPressed: function() { clear.centre.closeDialog() } },
        { label: "清空", isPrimary: true, isDestructive: true, onPressed: function() { clear.centre.confirmClear() } }
    ]
}
