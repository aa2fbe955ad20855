import QtQuick
import Tavrel.App

// One figure of the dashboard: the value large and bold, its label below.
Column {
    id: figure
    property string value: ""
    property string label: ""
    spacing: 2
    Text {
        width: figure.width
        text: figure.value
        elide: Text.ElideRight
        font.pixelSize: 18
        font.bold: true
        color: Theme.colors.onSurface
    }
    Text {
        text: figure.label
        font.pixelSize: 12
        color: Theme.colors.onSurfaceVariant
    }
}
