pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The DNS settings page: the local and remote choices with their own addresses, the add
// dialog, the reset confirmation and the status line. WindowsDnsSettingsController decides;
// every text is a translation.
Rectangle {
    id: page

    readonly property color titleText: Theme.dark ? "#F1F5F9" : "#111827"
    readonly property color secondaryText: Theme.dark ? "#94A3B8" : "#64748B"
    readonly property color cardFill: Theme.dark ? Qt.lighter(Theme.colors.surface, 1.2) : "white"
    readonly property color borderColor: Theme.dark ? "#334155" : "#E2E8F0"
    readonly property color accent: Theme.colors.primary

    function tr(key) { return I18n.texts[key] ?? "" }

    color: Theme.colors.surface

    WindowsDnsSettingsController {
        id: controller
        onAddSucceeded: addDialog.close()
    }

    // Title bar: back, title, reset.
    Item {
        id: titleBar
        visible: controller.enabled
        width: parent.width
        height: 56
        AppButton {
            id: back
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            variant: "text"
            text: "返回"
            onClicked: Navigator.pop()
        }
        Text {
            anchors.centerIn: parent
            text: page.tr("settings.dns.title")
            font.pixelSize: 18
            font.weight: Font.Bold
            color: page.titleText
        }
        AppButton {
            objectName: "dns-reset"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            variant: "text"
            text: page.tr("settings.dns.reset")
            enabled: !controller.saving
            onClicked: resetDialog.open()
        }
    }

    Flickable {
        id: list
        visible: controller.enabled
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        width: Math.min(parent.width, 680)
        anchors.horizontalCenter: parent.horizontalCenter
        contentHeight: content.implicitHeight + 32
        clip: true

        Column {
            id: content
            x: 16
            y: 8
            width: list.width - 32
            spacing: 16

            Repeater {
                model: [true, false]
                delegate: Rectangle {
                    id: section
                    required property bool modelData
                    readonly property bool isLocal: modelData
                    width: content.width
                    height: sectionColumn.implicitHeight + 28
                    radius: 14
                    color: page.cardFill
                    border.width: 1
                    border.color: page.borderColor

                    Column {
                        id: sectionColumn
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 6

                        Text {
                            text: page.tr(section.isLocal ? "settings.dns.localTitle" : "settings.dns.remoteTitle")
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            color: page.titleText
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.WordWrap
                            text: page.tr(section.isLocal ? controller.localDescriptionKey : "settings.dns.remoteDescription")
                            font.pixelSize: 12
                            color: page.secondaryText
                        }
                        Repeater {
                            model: section.isLocal ? controller.localRows : controller.remoteRows
                            delegate: RadioButton {
                                id: row
                                required property var modelData
                                objectName: modelData.key
                                width: sectionColumn.width
                                checked: modelData.selected
                                enabled: !controller.saving
                                text: modelData.address
                                contentItem: Row {
                                    leftPadding: row.indicator.width + row.spacing
                                    spacing: 8
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: row.modelData.address
                                        font.pixelSize: 14
                                        color: page.titleText
                                    }
                                    Label {
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: row.modelData.isDefault
                                        leftPadding: 6
                                        rightPadding: 6
                                        topPadding: 2
                                        bottomPadding: 2
                                        text: page.tr("settings.dns.defaultLabel")
                                        font.pixelSize: 11
                                        color: page.accent
                                        background: Rectangle {
                                            radius: height / 2
                                            color: Qt.rgba(page.accent.r, page.accent.g, page.accent.b, 0.12)
                                        }
                                    }
                                }
                                // The choice is the controller's: the row shows the record, not its own click.
                                onClicked: {
                                    checked = Qt.binding(() => row.modelData.selected)
                                    controller.choose(row.modelData.address, section.isLocal)
                                }
                            }
                        }
                        AppButton {
                            objectName: section.isLocal ? "dns-add-local" : "dns-add-remote"
                            variant: "outlined"
                            text: "+"
                            enabled: !controller.saving
                            ToolTip.visible: hovered
                            ToolTip.text: page.tr(section.isLocal ? "settings.dns.addLocal" : "settings.dns.addRemote")
                            onClicked: addDialog.openFor(section.isLocal)
                        }
                    }
                }
            }

            Text {
                objectName: "dns-status"
                width: parent.width
                wrapMode: Text.WordWrap
                text: page.tr(controller.statusKey)
                font.pixelSize: 12
                color: page.secondaryText
            }
        }
    }

    // The reset confirmation.
    Item {
        id: resetDialog
        property bool opened: false
        function open() { opened = true }
        function close() { opened = false }
        anchors.fill: parent
        visible: opened
        z: 900
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.54) }
        MouseArea { anchors.fill: parent; onClicked: resetDialog.close() }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            height: resetColumn.implicitHeight + 40
            radius: 18
            color: page.cardFill
            MouseArea { anchors.fill: parent }
            Column {
                id: resetColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 14
                Text {
                    text: page.tr("settings.dns.reset")
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    color: page.titleText
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: page.tr("settings.dns.resetConfirm")
                    font.pixelSize: 13
                    color: page.secondaryText
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    AppButton {
                        variant: "text"
                        text: page.tr("settings.dns.cancel")
                        onClicked: resetDialog.close()
                    }
                    AppButton {
                        objectName: "dns-confirm-reset"
                        text: page.tr("settings.dns.reset")
                        onClicked: {
                            resetDialog.close()
                            controller.reset()
                        }
                    }
                }
            }
        }
    }

    // The add dialog of one side.
    Item {
        id: addDialog
        property bool opened: false
        property bool isLocal: true
        function openFor(local) {
            isLocal = local
            field.text = ""
            controller.beginAdd()
            opened = true
            field.forceActiveFocus()
        }
        function close() { opened = false }
        function submit() { controller.submitAdd(field.text, isLocal) }
        anchors.fill: parent
        visible: opened
        z: 900
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.54) }
        MouseArea {
            anchors.fill: parent
            onClicked: if (!controller.addSubmitting) addDialog.close()
        }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 24, 420)
            height: addColumn.implicitHeight + 40
            radius: 18
            color: page.cardFill
            MouseArea { anchors.fill: parent }
            Column {
                id: addColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 10
                Text {
                    text: page.tr(addDialog.isLocal ? "settings.dns.addLocal" : "settings.dns.addRemote")
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    color: page.titleText
                }
                Text {
                    text: page.tr("settings.dns.address")
                    font.pixelSize: 12
                    color: page.secondaryText
                }
                TextField {
                    id: field
                    objectName: "dns-address"
                    width: parent.width
                    enabled: !controller.addSubmitting
                    placeholderText: addDialog.isLocal ? "223.5.5.5" : "tls://1.1.1.1"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    onAccepted: addDialog.submit()
                }
                Text {
                    objectName: "dns-add-error"
                    width: parent.width
                    visible: controller.addErrorKey !== ""
                    wrapMode: Text.WordWrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    text: page.tr(controller.addErrorKey)
                    font.pixelSize: 12
                    color: "#DC2626"
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: page.tr("settings.dns.customHint")
                    font.pixelSize: 11
                    color: page.secondaryText
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    AppButton {
                        variant: "text"
                        enabled: !controller.addSubmitting
                        text: page.tr("settings.dns.cancel")
                        onClicked: addDialog.close()
                    }
                    AppButton {
                        objectName: "dns-confirm-add"
                        enabled: !controller.addSubmitting
                        text: page.tr("settings.dns.add")
                        onClicked: addDialog.submit()
                    }
                }
            }
        }
    }
}
