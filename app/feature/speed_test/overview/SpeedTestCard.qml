import QtQuick
import Tavrel.App

// A white rounded card of the insight pages; its children stack in a padded column.
Rectangle {
    id: card

    default property alias content: column.data
    property alias spacing: column.spacing

    radius: 12
    color: PagePalette.surface
    border.color: PagePalette.divider
    height: column.height + 32

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
    }
}
