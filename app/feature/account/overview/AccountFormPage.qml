import QtQuick
import Tavrel.App

// A signed-out account form (registration, password recovery): the account look's background,
// the top bar with its back arrow, and under it, scrolling, the hero header over one card that
// holds the form. A tap beside the fields takes the focus from them.
AuthBackground {
    id: page

    property alias barTitle: bar.title
    // What stands at the bar's right.
    property alias barTrailing: bar.trailing
    property alias heading: hero.title
    property alias compactHeading: hero.compact
    default property alias form: card.content

    signal back()

    color: AuthDesign.tint

    TapHandler {
        onTapped: page.forceActiveFocus()
    }

    AuthTopBar {
        id: bar
        x: 20
        y: 16
        width: page.width - 40
        onBack: page.back()
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: content.height + 24
        clip: true

        Column {
            id: content
            width: Math.min(page.width - 40, 420)
            x: (page.width - width) / 2
            spacing: 14

            AuthHeroHeader {
                id: hero
            }
            AuthSurfaceCard {
                id: card
                width: parent.width
            }
        }
    }
}
