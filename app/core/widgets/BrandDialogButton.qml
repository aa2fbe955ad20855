import QtQuick
import Tavrel.App

// One button of a brand dialog's action row: primary (filled, white text; red when
// destructive) or secondary (muted with a border). Without a callback it shows faded. It takes
// the keyboard focus by Tab, shows a ring while it has it, and Space or Enter press it.
Rectangle {
    id: button

    property string label: ""
    property bool isPrimary: false
    property bool isDestructive: false
    property bool hasCallback: true
    readonly property var tokens: BrandDialogTokens.of(Theme.dark)

    signal pressed()

    implicitHeight: 42
    radius: 12
    activeFocusOnTab: hasCallback
    Accessible.role: Accessible.Button
    Accessible.name: label
    Keys.onSpacePressed: event => button.press(event)
    Keys.onReturnPressed: event => button.press(event)
    Keys.onEnterPressed: event => button.press(event)

    function press(event) {
        event.accepted = true
        if (button.hasCallback && !event.isAutoRepeat) button.pressed()
    }
    color: "transparent"
    border.width: isPrimary ? 0 : 1
    border.color: tokens.border

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        color: button.isPrimary ? (button.isDestructive ? button.tokens.danger : button.tokens.primaryAction)
                                : button.tokens.surfaceMuted
        opacity: (button.hasCallback ? 1 : 0.58) * (area.pressed ? 0.85 : 1)
        border.width: button.border.width
        border.color: button.border.color
    }

    Text {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        text: button.label
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: button.isPrimary ? "white" : button.tokens.textPrimary
        opacity: button.hasCallback ? 1 : 0.74
        font.pixelSize: 14
        font.weight: Font.DemiBold
    }

    // The keyboard focus: a ring in the card's text colour just outside the button.
    Rectangle {
        objectName: "brandDialogFocusRing"
        visible: button.activeFocus
        anchors.fill: parent
        anchors.margins: -3
        radius: button.radius + 3
        color: "transparent"
        border.width: 2
        border.color: button.tokens.textPrimary
    }

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.hasCallback
        onClicked: button.pressed()
    }
}
