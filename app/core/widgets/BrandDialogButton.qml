import QtQuick
import Tavrel.App

// One button of a brand dialog's action row: primary (filled, white text; red when
// destructive) or secondary (muted with a border). Without a callback it shows faded.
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

    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.hasCallback
        onClicked: button.pressed()
    }
}
