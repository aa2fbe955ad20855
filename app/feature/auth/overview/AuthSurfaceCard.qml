import QtQuick
import Tavrel.App

// The rounded card every account page puts its form in.
Rectangle {
    id: card

    property real padding: 14
    default property alias content: column.data
    property alias spacing: column.spacing

    implicitHeight: column.implicitHeight + padding * 2
    radius: AuthDesign.cardRadius
    color: AuthDesign.surface
    border.color: AuthDesign.hairline
    border.width: 1

    Column {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - card.padding * 2
        spacing: 10
    }
}
