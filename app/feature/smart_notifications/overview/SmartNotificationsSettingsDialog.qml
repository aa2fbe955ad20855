pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The notification centre's stored switches.
BrandDialog {
    id: settings
    objectName: "smartNotificationsSettings"

    required property SmartNotificationsController centre
    // A switch was stored.
    signal updated()

    title: "通知设置"
    actions: [{ label: "关闭", isPrimary: true, onPressed: function() { settings.centre.closeDialog() } }]
    Column {
        width: parent.width
        Repeater {
            model: [
                { key: "enableNotifications", label: "启用通知" },
                { key: "enableSound", label: "声音" },
                { key: "enableVibration", label: "震动" }
            ]
            delegate: Item {
                id: switchRow
                required property var modelData
                width: parent.width
                height: 44
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: switchRow.modelData.label
                    color: Theme.colors.onSurface
                    font.pixelSize: 14
                }
                AppSwitch {
                    objectName: "smartNotificationsSwitch-" + switchRow.modelData.key
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    checked: settings.centre.settings[switchRow.modelData.key] !== false
                    onToggled: {
                        if (settings.centre.setSwitch(switchRow.modelData.key, checked))
                            settings.updated()
                        else
                            checked = Qt.binding(function() { return settings.centre.settings[switchRow.modelData.key] !== false })
                    }
                }
            }
        }
    }
}
