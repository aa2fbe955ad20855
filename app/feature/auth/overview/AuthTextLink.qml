import QtQuick
import Tavrel.App

// A tappable bold text in the muted colour.
Text {
    id: link

    signal tapped()
    property real size: 12

    color: AuthDesign.muted
    font.pixelSize: size
    font.bold: true
    elide: Text.ElideRight
    maximumLineCount: 1

    TapHandler {
        onTapped: link.tapped()
    }
}
