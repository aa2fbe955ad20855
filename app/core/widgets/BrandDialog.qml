pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The card of face B's dialogs: the cat mark, a bold title, a message, optional content and
// a row of actions. `actions` is a list of { label, onPressed, isPrimary, isDestructive };
// the card never closes itself: a callback that should close it does so. The keyboard works
// its buttons: as the card shows, the focus is on the safe one (BrandDialogs.safeAction), Tab
// and Shift+Tab move it, Space and Enter press the button that has it.
Rectangle {
    id: dialog

    // Puts the keyboard focus on the safe button, wherever the card lies in its surface.
    function focusSafeAction() {
        const button = actionButtons.itemAt(BrandDialogs.safeAction(dialog.actions))
        if (button && dialog.visible) button.forceActiveFocus(Qt.OtherFocusReason)
    }
    onVisibleChanged: if (visible) dialog.focusSafeAction()

    property string title: ""
    property string message: ""
    property var actions: []
    default property alias content: extra.data
    readonly property var tokens: BrandDialogTokens.of(Theme.dark)

    width: Math.min(338, parent ? parent.width - 48 : 338)
    implicitHeight: column.implicitHeight + 40
    height: implicitHeight
    color: tokens.surface
    border.width: 1
    border.color: tokens.border
    radius: 18

    // The card's shadow: the tokens' shadow colour, offset (0, 24), blur 80.
    SoftShadow {
        target: dialog
        color: dialog.tokens.shadow
        offsetY: 24
        blur: 80
    }

    // Clicks on the card stay on it (a barrier behind it may dismiss).
    MouseArea {
        anchors.fill: parent
    }

    Column {
        id: column
        x: 20
        y: 20
        width: dialog.width - 40

        Row {
            id: heading
            width: parent.width
            spacing: 14

            BrandLogoMark {
                size: 44
                logoSize: 28
            }
            Column {
                width: heading.width - 44 - 14
                spacing: 5
                Text {
                    width: parent.width
                    text: dialog.title
                    wrapMode: Text.Wrap
                    color: dialog.tokens.textPrimary
                    font.family: Theme.text.titleMedium.font.family
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    // A style's line height is a multiple of its size, never of the font's own
                    // line (a Han face's is half as tall again).
                    lineHeightMode: Text.FixedHeight
                    lineHeight: font.pixelSize * 1.28
                }
                Text {
                    id: messageText
                    // Each line ends at the end of a clause where one fits on it.
                    readonly property var lineWidths: BrandDialogs.lineWidths(text, font, width)
                    width: parent.width
                    text: dialog.message
                    wrapMode: Text.Wrap
                    onLineLaidOut: (line) => {
                        const given = messageText.lineWidths[line.number]
                        if (given !== undefined && given < line.width) line.width = given
                    }
                    onLineWidthsChanged: forceLayout()
                    color: dialog.tokens.textSecondary
                    font.family: Theme.text.bodySmall.font.family
                    font.pixelSize: Theme.text.bodySmall.size
                    lineHeightMode: Text.FixedHeight
                    lineHeight: font.pixelSize * 1.65
                }
            }
        }

        Item {
            visible: extra.children.length > 0
            width: 1
            height: 14
        }
        Item {
            id: extra
            visible: children.length > 0
            width: parent.width
            height: childrenRect.height
        }

        Item {
            visible: dialog.actions.length > 0
            width: 1
            height: 16
        }
        Row {
            id: actionRow
            visible: dialog.actions.length > 0
            width: parent.width
            spacing: 10

            Repeater {
                id: actionButtons
                model: dialog.actions
                onItemAdded: (index, item) => {
                    if (index === BrandDialogs.safeAction(dialog.actions)) dialog.focusSafeAction()
                }
                delegate: BrandDialogButton {
                    required property var modelData
                    width: (actionRow.width - actionRow.spacing * (dialog.actions.length - 1)) / dialog.actions.length
                    label: modelData.label
                    isPrimary: !!modelData.isPrimary
                    isDestructive: !!modelData.isDestructive
                    hasCallback: typeof modelData.onPressed === "function"
                    onPressed: modelData.onPressed()
                }
            }
        }
    }
}
