import QtQuick
import Tavrel.App

// The insight pages' wide filled button; disabled it dims and takes no taps.
Rectangle {
    id: button

    property string text: ""
    property bool busy: false
    property color tint: Theme.palette.metricPrimarySolid
    signal tapped()

    height: 46
    radius: 10
    color: enabled ? tint : PagePalette.textSecondary

    Row {
        anchors.centerIn: parent
        spacing: 8
        BrandLoadingIndicator {
            visible: button.busy
            size: 18
            logoSize: 0
            arcColor: Theme.palette.onAccent
        }
        Text {
            text: button.text
            color: Theme.palette.onAccent
            font.pixelSize: 15
            font.bold: true
        }
    }
    TapHandler {
        enabled: button.enabled
        onTapped: button.tapped()
    }
}
