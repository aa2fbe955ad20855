import QtQuick
import Tavrel.App

// The purchase bar: one button in the tier's colours, and the safety line below it. While an
// order is being created it takes no taps.
Rectangle {
    id: bar

    property bool shown: false
    property string label: ""
    property bool busy: false
    property var tierStyle: null

    signal tapped()

    visible: shown
    height: shown ? 96 : 0
    color: Theme.colors.surface

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.components.dividerColor
    }

    Rectangle {
        id: button
        objectName: "vipPurchaseButton"
        x: 16
        y: 12
        width: parent.width - 32
        height: 48
        radius: 24
        opacity: bar.busy ? 0.6 : 1
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: bar.tierStyle ? bar.tierStyle.buttonGradient[0] : "#F2B441" }
            GradientStop { position: 0.5; color: bar.tierStyle ? bar.tierStyle.buttonGradient[1] : "#F2B441" }
            GradientStop { position: 1; color: bar.tierStyle ? bar.tierStyle.buttonGradient[2] : "#D88718" }
        }
        Text {
            anchors.centerIn: parent
            width: parent.width - 24
            horizontalAlignment: Text.AlignHCenter
            text: bar.label
            font.pixelSize: 15
            font.weight: Font.Bold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            color: bar.tierStyle ? bar.tierStyle.buttonForeground : Theme.palette.premiumInk
        }
        TapHandler {
            enabled: !bar.busy
            onTapped: bar.tapped()
        }
    }

    Row {
        anchors.top: button.bottom
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        AppSvgIcon {
            assetName: "assets/icons/shield-outline.svg"
            size: 12
            color: Theme.colors.onSurfaceVariant
        }
        Text {
            text: "支付安全保障"
            font.pixelSize: 11
            color: Theme.colors.onSurfaceVariant
        }
    }
}
