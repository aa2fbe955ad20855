import QtQuick
import Tavrel.App

// A campaign dialog on a window layer, with its barrier: the campaign frame with its round close
// button, and the card: its gradient and decoration, the logo badge with a tag, the title and
// subtitle, the dialog's own `body`, and a footnote. open() and close() show and hide it. The
// dialog that uses it decides what the close button does and whether Escape and the barrier
// close it.
WindowLayer {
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

    dimColor: Qt.rgba(0, 0, 0, dialog.barrierOpacity)
    onBarrierTapped: if (dialog.closeOnBarrier) dialog.close()
    onEscapePressed: if (dialog.escapeCloses) dialog.close()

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
        anchors.centerIn: parent
        width: Math.min(338, dialog.width - 48)
        closeButtonColor: dialog.closeButtonColor
        closeEnabled: dialog.closeEnabled
        footer: dialog.footer
        card: campaignCard
        onClose: dialog.closeRequested()
    }
}
