import QtQuick
import QtQuick.Layouts
import Tavrel.App

// A card of a tool page: rounded, in the surface colour, its content in a column 16 inside it.
Rectangle {
    id: card

    default property alias content: column.data
    property alias spacing: column.spacing

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: FaceATheme.surface

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 8
    }
}
