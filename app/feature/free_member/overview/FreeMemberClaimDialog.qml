import QtQuick
import Tavrel.App

// The gift dialog of the free membership: it offers `durationMinutes` and claims them with one
// button. Only a confirmed claim, the close button and Escape close it (the last two turn the
// offer down); the barrier does not, and nothing closes it while the claim is under way.
CampaignDialog {
    id: dialog

    property int durationMinutes: 0

    // A decorative gold coin of the card.
    component MemberCoin: Rectangle {
        property real diameter: 24
        width: diameter
        height: diameter
        radius: diameter / 2
        opacity: 0.8
        border.width: 2
        border.color: "#E9B949"
        gradient: Gradient {
            GradientStop { position: 0; color: "#FFE58A" }
            GradientStop { position: 1; color: "#F2B22E" }
        }
    }

    // Closed by the confirmed claim: every other way out turns the offer down.
    property bool claimed: false

    barrierOpacity: 0.6
    closeButtonColor: Qt.rgba(0.29, 0.17, 0.07, 0.55)
    closeEnabled: !controller.claiming
    escapeCloses: !controller.claiming
    onCloseRequested: dialog.close()
    onOpened: claimed = false
    onClosed: if (!claimed) controller.dismiss()

    cardStart: "#FFF6DA"
    cardMiddle: "#FDE7A9"
    cardMiddleAt: 0.55
    cardEnd: "#F8D27A"
    tagLabel: "限时赠送"
    tagBackground: "#5B3A1E"
    tagText: "#FFF3D6"
    title: "会员礼包"
    titleColor: "#4A2A10"
    subtitle: "领取后自动发放到当前账号"
    subtitleColor: "#7A5230"
    subtitleWeight: Font.DemiBold
    footnote: "以账号实际到账为准"
    footnoteColor: "#4A2A10"

    FreeMemberClaimController {
        id: controller
        minutes: dialog.durationMinutes
        onClaimSucceeded: {
            dialog.claimed = true
            dialog.close()
        }
    }

    // Decoration along the edges: translucent dots and three coins.
    decoration: Component {
        Item {
            id: edges
            CampaignDot { x: 18; y: 70; size: 8; color: Qt.rgba(1, 1, 1, 0.55) }
            CampaignDot { x: edges.width - 30; y: 40; size: 10; color: Qt.rgba(1, 1, 1, 0.55) }
            CampaignDot { x: edges.width - 52; y: 150; size: 6; color: Qt.rgba(1, 1, 1, 0.55) }
            CampaignDot { x: 12; y: 230; size: 7; color: Qt.rgba(1, 1, 1, 0.55) }
            CampaignDot { x: edges.width - 24; y: 300; size: 9; color: Qt.rgba(1, 1, 1, 0.55) }
            CampaignDot { x: 40; y: edges.height - 40; size: 6; color: Qt.rgba(1, 1, 1, 0.55) }
            MemberCoin { x: edges.width - 64; y: 18; diameter: 30 }
            MemberCoin { x: -10; y: 150; diameter: 26 }
            MemberCoin { x: edges.width - 36; y: edges.height - 96; diameter: 22 }
        }
    }

    // The card creates the body in another file; the ids it reads belong to this dialog,
    // which outlives it.
    // qmllint disable unqualified
    body: Component {
        Column {
            spacing: 10

            Rectangle {
                width: parent.width
                height: valueColumn.implicitHeight + 24
                radius: 18
                color: Qt.rgba(1, 1, 1, 0.72)
                border.width: 1
                border.color: "#F1D08A"
                Column {
                    id: valueColumn
                    x: 14
                    y: 12
                    width: parent.width - 28
                    spacing: 4
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "本次可领取"
                        color: "#8A6238"
                        font.pixelSize: 12
                    }
                    Text {
                        objectName: "valueText"
                        width: parent.width
                        height: 34
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: controller.valueText
                        color: "#4A2A10"
                        font.pixelSize: 26
                        font.weight: Font.ExtraBold
                        // Kept on one line: long numbers shrink instead of wrapping.
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 8
                        wrapMode: Text.NoWrap
                    }
                }
            }
            Flow {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, tagA.width + tagB.width + tagC.width + 2 * spacing)
                spacing: 8
                CampaignTag { id: tagA; label: "高速节点"; backgroundColor: Qt.rgba(1, 1, 1, 0.7); textColor: "#7A4A1F" }
                CampaignTag { id: tagB; label: "优先线路"; backgroundColor: Qt.rgba(1, 1, 1, 0.7); textColor: "#7A4A1F" }
                CampaignTag { id: tagC; label: "立即生效"; backgroundColor: Qt.rgba(1, 1, 1, 0.7); textColor: "#7A4A1F" }
            }
            Rectangle {
                visible: controller.claiming
                width: parent.width
                height: 34
                radius: 12
                color: Qt.rgba(0.29, 0.17, 0.07, 0.1)
                Text {
                    anchors.centerIn: parent
                    text: "领取中..."
                    color: "#5B3A1E"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            CampaignPrimaryButton {
                objectName: "claimButton"
                width: parent.width
                height: 46
                label: controller.claiming ? "" : "立即领取"
                enabledAction: !controller.claiming
                gradientStart: "#7A4A1F"
                gradientEnd: "#4A2A10"
                textColor: "white"
                onTapped: controller.claim()

                Row {
                    visible: controller.claiming
                    anchors.centerIn: parent
                    spacing: 8
                    BrandLoadingIndicator {
                        anchors.verticalCenter: parent.verticalCenter
                        size: 18
                        logoSize: 12
                        trackColor: Theme.palette.onAccent
                        arcColor: Theme.palette.onAccent
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "发放中"
                        color: "white"
                        font.pixelSize: 15
                        font.weight: Font.ExtraBold
                    }
                }
            }
        }
    }
    // qmllint enable unqualified
}
