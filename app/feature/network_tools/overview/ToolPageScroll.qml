import QtQuick
import QtQuick.Layouts
import Tavrel.App

// The scrolling body of a tool page: one column, 16 from the sides.
Flickable {
    id: flick

    default property alias content: column.data
    property alias spacing: column.spacing
    // The room above the column.
    property real columnTop: 8

    contentHeight: column.implicitHeight + 32
    clip: true
    boundsBehavior: Flickable.DragOverBounds

    ColumnLayout {
        id: column
        x: 16
        y: flick.columnTop
        width: flick.width - 32
        spacing: 12
    }
}
