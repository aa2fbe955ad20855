import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavrel.App

// A campaign dialog: a modal popup over the window with its barrier, the campaign frame with
// its round close button, and the card: its gradient and decoration, the logo badge with a tag,
// the title and subtitle, the dialog's own `body`, and a footnote. The dialog that uses it
// decides what the close button does and whether Escape and the barrier close it.
Popup {
    id: dialog

    // The barrier's black, 0 to 1.
    property real barrierOpacity: 0.6
    // A press on the barrier closes the dialog, and so does Escape with `escapeCloses`.
    property bool closeOnBarrier: false
    property bool escapeCloses: false
    property color closeButtonColor: Theme.palette.closeButton
    // Without it the close button ignores taps.
    property bool closeEnabled: true

    // The card's gradient, top to bottom: start, middle (at `cardMiddleAt`), end.
    property color cardStart: "white"
    property color cardMiddle: "white"
    property real cardMiddleAt: 0.5
    property color cardEnd: "white"
    // Drawn behind the card's content, filling the card.
    property Component decoration: null

    property string tagLabel: ""
    property color tagBackground: "transparent"
    property color tagText: "white"
    property string title: ""
    property color titleColor: "white"
    property string subtitle: ""
    property color subtitleColor: "white"
    property int subtitleWeight: Font.Bold
    // What the card holds under the subtitle, as wide as the content.
    property Component body: null
    property string footnote: ""
    property color footnoteColor: "white"
    // Under the card, above the close button.
    property Component footer: null

    // The round close button under the card.
    signal closeRequested()

    // The rest of the click that closes the dialog (a double click's second press) reaches
    // nothing beneath it.
    DialogClickShield {
        id: clickShield
        item: dialog.parent
    }
    onAboutToShow: clickShield.opened()
    onClosed: clickShield.closed()

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(338, (parent ? parent.width : 386) - 48)
    modal: true
    focus: true
    closePolicy: (closeOnBarrier ? Popup.CloseOnPressOutside : Popup.NoAutoClose)
                 | (escapeCloses ? Popup.CloseOnEscape : Popup.NoAutoClose)
    padding: 0
    background: Item {}

    // The barrier is made in the overlay; the property it reads is this dialog's.
    // qmllint disable unqualified
    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, dialog.barrierOpacity)
    }
    // qmllint enable unqualified

    // The card, made by the frame in its own file, so it cannot be a bound component; the ids
    // it reads belong to this dialog, which outlives it.
    // qmllint disable unqualified
    Component {
        id: campaignCard

        Rectangle {
            id: card
            width: parent ? parent.width : 290
            implicitHeight: content.implicitHeight + 40
            radius: 28
            clip: true
            gradient: Gradient {
                GradientStop { position: 0; color: dialog.cardStart }
                GradientStop { position: dialog.cardMiddleAt; color: dialog.cardMiddle }
                GradientStop { position: 1; color: dialog.cardEnd }
            }

            Loader {
                anchors.fill: parent
                sourceComponent: dialog.decoration
            }

            Column {
                id: content
                x: 20
                y: 20
                width: card.width - 40
                spacing: 10

                Item {
                    width: parent.width
                    height: 48
                    CampaignLogoBadge {
                        anchors.left: parent.left
                    }
                    CampaignTag {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        label: dialog.tagLabel
                        backgroundColor: dialog.tagBackground
                        textColor: dialog.tagText
                    }
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: dialog.title
                    color: dialog.titleColor
                    font.pixelSize: 34
                    font.weight: Font.Black
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: dialog.subtitle
                    color: dialog.subtitleColor
                    font.pixelSize: 13
                    font.weight: dialog.subtitleWeight
                }
                Loader {
                    width: parent.width
                    sourceComponent: dialog.body
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: dialog.footnote
                    color: dialog.footnoteColor
                    font.pixelSize: 11
                }
            }
        }
    }
    // qmllint enable unqualified

    CampaignDialogFrame {
        width: dialog.availableWidth
        closeButtonColor: dialog.closeButtonColor
        closeEnabled: dialog.closeEnabled
        footer: dialog.footer
        card: campaignCard
        onClose: dialog.closeRequested()
    }
}
