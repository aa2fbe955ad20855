pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// The DNS settings page: the local and remote choices with their own addresses, the add
// dialog, the reset confirmation and the status line. WindowsDnsSettingsController decides;
// every text is a translation.
AuthBackground {
    id: page

    // The palette of the settings page that opens this one, light or dark.
    readonly property color titleText: AuthDesign.ink
    readonly property color secondaryText: AuthDesign.muted
    readonly property color cardFill: AuthDesign.surface
    readonly property color dialogFill: AuthDesign.dialogSurface
    readonly property color borderColor: AuthDesign.hairline
    // The accent as ink and rings on the page's cards (the fill accent is too faint on dark ones).
    readonly property color accent: Theme.palette.accentText

    function tr(key) { return I18n.texts[key] ?? "" }

    WindowsDnsSettingsController {
        id: controller
    }

    // Title bar: back, title, reset, as on the settings page that opens this one.
    AuthTopBar {
        id: titleBar
        objectName: "dns-title-bar"
        visible: controller.enabled
        x: 20
        y: 16
        width: parent.width - 40
        title: page.tr("settings.dns.title")
        onBack: Navigator.pop()
        AppButton {
            objectName: "dns-reset"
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
        anchors.topMargin: 8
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
                            delegate: Item {
                                id: entry
                                required property var modelData
                                width: sectionColumn.width
                                height: row.implicitHeight

                                // The Default tag's text, for the room the address leaves it.
                                TextMetrics {
                                    id: tagText
                                    font.pixelSize: 11
                                    text: page.tr("settings.dns.defaultLabel")
                                }
                                RadioButton {
                                    id: row
                                    objectName: entry.modelData.key
                                    width: parent.width - (actions.visible ? actions.width + 4 : 0)
                                    checked: entry.modelData.selected
                                    enabled: !controller.saving
                                    text: entry.modelData.address
                                    leftPadding: 0
                                    rightPadding: 0
                                    indicator: Rectangle {
                                        objectName: "dns-radio-disc"
                                        x: row.leftPadding
                                        y: (row.height - height) / 2
                                        implicitWidth: 20
                                        implicitHeight: 20
                                        radius: 10
                                        color: AuthDesign.tint
                                        border.width: row.checked ? 2 : 1
                                        border.color: row.checked ? page.accent : Theme.palette.controlBorder
                                        opacity: row.enabled ? 1 : 0.5
                                        Rectangle {
                                            anchors.centerIn: parent
                                            width: 10
                                            height: 10
                                            radius: 5
                                            color: page.accent
                                            visible: row.checked
                                        }
                                    }
                                    contentItem: Row {
                                        leftPadding: row.indicator.width + row.spacing
                                        spacing: 8
                                        Text {
                                            objectName: "dns-address-text"
                                            anchors.verticalCenter: parent.verticalCenter
                                            // The whole address whenever the row has room for it.
                                            width: Math.min(implicitWidth, row.availableWidth - parent.leftPadding
                                                            - (entry.modelData.isDefault ? tagText.advanceWidth + 12 + parent.spacing : 0))
                                            elide: Text.ElideMiddle
                                            text: entry.modelData.address
                                            font.pixelSize: 14
                                            color: page.titleText
                                        }
                                        Label {
                                            anchors.verticalCenter: parent.verticalCenter
                                            visible: entry.modelData.isDefault
                                            leftPadding: 6
                                            rightPadding: 6
                                            topPadding: 2
                                            bottomPadding: 2
                                            text: page.tr("settings.dns.defaultLabel")
                                            font.pixelSize: 11
                                            // Small type on the accent's wash: the accent as deep
                                            // (light) as that wash needs.
                                            color: Theme.readableShade(page.accent, Qt.tint(page.cardFill, Qt.rgba(page.accent.r, page.accent.g, page.accent.b, 0.12)))
                                            background: Rectangle {
                                                radius: height / 2
                                                color: Qt.rgba(page.accent.r, page.accent.g, page.accent.b, 0.12)
                                            }
                                        }
                                    }
                                    // The choice is the controller's: the row shows the record, not its own click.
                                    onClicked: {
                                        checked = Qt.binding(() => entry.modelData.selected)
                                        controller.choose(entry.modelData.address, section.isLocal)
                                    }
                                }
                                // The user's own entries can be changed or taken out one by one.
                                Row {
                                    id: actions
                                    visible: entry.modelData.isCustom
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 2
                                    AppButton {
                                        objectName: "dns-edit-" + entry.modelData.key
                                        variant: "text"
                                        leftPadding: 6
                                        rightPadding: 6
                                        text: page.tr("settings.dns.edit")
                                        enabled: !controller.saving
                                        onClicked: controller.openEdit(entry.modelData.address, section.isLocal)
                                    }
                                    AppButton {
                                        objectName: "dns-remove-" + entry.modelData.key
                                        variant: "text"
                                        leftPadding: 6
                                        rightPadding: 6
                                        text: page.tr("settings.dns.remove")
                                        enabled: !controller.saving
                                        onClicked: controller.remove(entry.modelData.address, section.isLocal)
                                    }
                                }
                            }
                        }
                        AppButton {
                            id: addButton
                            objectName: section.isLocal ? "dns-add-local" : "dns-add-remote"
                            variant: "outlined"
                            text: "+"
                            enabled: !controller.saving
                            AppToolTip {
                                shown: addButton.hovered
                                text: page.tr(section.isLocal ? "settings.dns.addLocal" : "settings.dns.addRemote")
                            }
                            onClicked: controller.openAdd(section.isLocal)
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
    WindowLayer {
        id: resetDialog
        owner: page
        z: 900
        dimColor: Qt.rgba(0, 0, 0, 0.54)
        onBarrierTapped: resetDialog.close()
        onEscapePressed: resetDialog.close()
        Rectangle {
            objectName: "dns-reset-card"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 360)
            height: resetColumn.implicitHeight + 40
            radius: 18
            color: page.dialogFill
            border.width: 1
            border.color: page.borderColor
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

    // The address dialog of one side: it adds an address, or changes one of the user's own.
    WindowLayer {
        id: addDialog
        shown: controller.dialogOpen
        owner: page
        z: 900
        dimColor: Qt.rgba(0, 0, 0, 0.54)
        onBarrierTapped: controller.closeDialog()
        onEscapePressed: controller.closeDialog()
        onOpened: {
            field.text = controller.dialogInitialText
            field.forceActiveFocus()
        }
        Rectangle {
            objectName: "dns-add-card"
            anchors.centerIn: parent
            width: Math.min(parent.width - 24, 420)
            height: addColumn.implicitHeight + 40
            radius: 18
            color: page.dialogFill
            border.width: 1
            border.color: page.borderColor
            MouseArea { anchors.fill: parent }
            Column {
                id: addColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 10
                Text {
                    text: page.tr(controller.dialogTitleKey)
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
                    placeholderText: controller.dialogHint
                    placeholderTextColor: AuthDesign.faint
                    color: page.titleText
                    selectionColor: page.accent
                    selectedTextColor: "white"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    onAccepted: controller.submitDialog(text)
                    Keys.onEscapePressed: controller.closeDialog()
                    background: Rectangle {
                        objectName: "dns-address-background"
                        implicitHeight: 40
                        radius: 10
                        color: field.activeFocus ? AuthDesign.fieldFocused : AuthDesign.tint
                        border.width: 1
                        border.color: field.activeFocus ? page.accent : AuthDesign.hairline
                    }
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
                    color: AuthDesign.danger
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
                        onClicked: controller.closeDialog()
                    }
                    AppButton {
                        objectName: "dns-confirm-add"
                        enabled: !controller.addSubmitting
                        text: page.tr(controller.dialogConfirmKey)
                        onClicked: controller.submitDialog(field.text)
                    }
                }
            }
        }
    }
}
