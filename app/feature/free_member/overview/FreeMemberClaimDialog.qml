import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Tavrel.App

// The gift dialog of the free membership: it offers `durationMinutes` and claims them with one
// button. Only a confirmed claim and the close button close it: neither the barrier nor Escape
// does, and nothing closes it while the claim is under way.
Popup {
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

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(338, (parent ? parent.width : 386) - 48)
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    background: Item {}

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.6)
    }

    FreeMemberClaimController {
        id: controller
        minutes: dialog.durationMinutes
        onClaimSucceeded: dialog.close()
    }

    CampaignDialogFrame {
        width: dialog.availableWidth
        closeButtonColor: Qt.rgba(0.29, 0.17, 0.07, 0.55)
        closeEnabled: !controller.claiming
        onClose: if (controller.dismiss()) dialog.close()

        // The frame creates the card and the footer in its own file, so they cannot be bound
        // components; the ids they read belong to this dialog, which outlives them.
        // qmllint disable unqualified
        card: Component {
            Rectangle {
                id: card
                width: parent ? parent.width : 290
                implicitHeight: content.implicitHeight + 40
                radius: 28
                clip: true
                gradient: Gradient {
                    GradientStop { position: 0; color: "#FFF6DA" }
                    GradientStop { position: 0.55; color: "#FDE7A9" }
                    GradientStop { position: 1; color: "#F8D27A" }
                }

                // Decoration along the edges: translucent dots and three coins.
                CampaignDot { x: 18; y: 70; size: 8; color: Qt.rgba(1, 1, 1, 0.55) }
                CampaignDot { x: card.width - 30; y: 40; size: 10; color: Qt.rgba(1, 1, 1, 0.55) }
                CampaignDot { x: card.width - 52; y: 150; size: 6; color: Qt.rgba(1, 1, 1, 0.55) }
                CampaignDot { x: 12; y: 230; size: 7; color: Qt.rgba(1, 1, 1, 0.55) }
                CampaignDot { x: card.width - 24; y: 300; size: 9; color: Qt.rgba(1, 1, 1, 0.55) }
                CampaignDot { x: 40; y: card.height - 40; size: 6; color: Qt.rgba(1, 1, 1, 0.55) }
                MemberCoin { x: card.width - 64; y: 18; diameter: 30 }
                MemberCoin { x: -10; y: 150; diameter: 26 }
                MemberCoin { x: card.width - 36; y: card.height - 96; diameter: 22 }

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
                            label: "限时赠送"
                            backgroundColor: "#5B3A1E"
                            textColor: "#FFF3D6"
                        }
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "会员礼包"
                        color: "#4A2A10"
                        font.pixelSize: 34
                        font.weight: Font.Black
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: "领取后自动发放到当前账号"
                        color: "#7A5230"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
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
                        id: tags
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
                                trackColor: "#FFFFFF"
                                arcColor: "#FFFFFF"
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
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "以账号实际到账为准"
                        color: "#8A6238"
                        font.pixelSize: 11
                    }
                }
            }
        }
        // qmllint enable unqualified
    }
}
