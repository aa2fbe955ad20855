import QtQuick
import Tavrel.App

// The feedback pages' card: the sign-in look's white card holding a column.
Rectangle {
    id: card

    default property alias content: column.data
    property real padding: 18
    property real spacing: 12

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
        spacing: card.spacing
    }
}
