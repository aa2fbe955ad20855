import QtQuick
import Tavrel.App

// The invitation campaign dialog. It decides nothing itself: the caller's `onInvite` (a
// function) opens the invitation, `onNeverPrompt` (a function, possibly returning a promise)
// remembers the wish. "立即邀请" closes, then invites; "不再提示" waits for `onNeverPrompt` and
// closes only when it succeeded; the close button, Escape and a tap outside just close.
// `finished()` follows every close.
CampaignDialog {
    id: dialog

    property var onInvite: null
    property var onNeverPrompt: null
    // A never-prompt answer that arrives after the dialog closed must not close a later opening.
    property int opening: 0

    signal finished()

    // One of the three steps under the chips: its text centred on at most two lines.
    component MiniStep: Rectangle {
        property string label: ""
        height: 44
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.12)
        Text {
            anchors.fill: parent
            anchors.margins: 4
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: parent.label
            color: "white"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }

    barrierOpacity: 0.62
    closeOnBarrier: true
    escapeCloses: true
    onCloseRequested: dialog.close()
    onOpened: opening += 1
    onClosed: finished()

    cardStart: Theme.palette.campaignCoralStart
    cardMiddle: Theme.palette.campaignCoralMiddle
    cardMiddleAt: 0.5
    cardEnd: Theme.palette.campaignCoralEnd
    tagLabel: "好友福利"
    tagBackground: Qt.rgba(1, 1, 1, 0.12)
    tagText: "white"
    title: "邀请有礼"
    titleColor: "white"
    subtitle: "邀请好友绑定后，双方可获得会员奖励"
    subtitleColor: "white"
    subtitleWeight: Font.Bold
    footnote: "奖励以后台配置为准，满足条件后进入待领取列表"
    footnoteColor: Qt.rgba(1, 1, 1, 0.92)

    function invite() {
        const action = dialog.onInvite
        dialog.close()
        if (typeof action === "function") action()
    }

    function neverPrompt() {
        const token = dialog.opening
        const done = function() { if (dialog.opened && dialog.opening === token) dialog.close() }
        const action = dialog.onNeverPrompt
        if (typeof action !== "function") return done()
        let outcome
        try {
            outcome = action()
        } catch (error) {
            return  // a failed wish leaves the dialog open; the store that refused it logged why
        }
        // A refused wish, as a thrown one, leaves the dialog open; its cause is logged where it arose.
        if (outcome && typeof outcome.then === "function") outcome.then(done, function() {})
        else done()
    }

    // Decoration: a faint circle, a paper plane and two tilted bars.
    decoration: Component {
        Item {
            id: back
            Rectangle {
                x: -40
                y: -40
                width: 130
                height: 130
                radius: 65
                color: Qt.rgba(1, 1, 1, 0.12)
            }
            Canvas {
                x: back.width - 70
                y: 64
                width: 44
                height: 44
                rotation: -18
                opacity: 0.35
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.fillStyle = "white"
                    ctx.beginPath()
                    ctx.moveTo(0, 20)
                    ctx.lineTo(44, 0)
                    ctx.lineTo(30, 44)
                    ctx.lineTo(20, 28)
                    ctx.closePath()
                    ctx.fill()
                }
            }
            Rectangle {
                x: back.width - 90
                y: back.height - 130
                width: 120
                height: 14
                radius: 7
                rotation: -24
                color: Qt.rgba(1, 1, 1, 0.1)
            }
            Rectangle {
                x: -30
                y: back.height - 90
                width: 110
                height: 10
                radius: 5
                rotation: -24
                color: Qt.rgba(1, 1, 1, 0.1)
            }
        }
    }

    // The card and the frame create these in other files; the ids they read belong to this
    // dialog, which outlives them.
    // qmllint disable unqualified
    body: Component {
        Column {
            spacing: 10

            Flow {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, chipA.width + chipB.width + chipC.width + 2 * spacing)
                spacing: 8
                CampaignTag { id: chipA; label: "好友绑定"; backgroundColor: Qt.rgba(1, 1, 1, 0.12); textColor: "white" }
                CampaignTag { id: chipB; label: "双方奖励"; backgroundColor: Qt.rgba(1, 1, 1, 0.12); textColor: "white" }
                CampaignTag { id: chipC; label: "可领取"; backgroundColor: Qt.rgba(1, 1, 1, 0.12); textColor: "white" }
            }
            Row {
                id: steps
                width: parent.width
                spacing: 8
                MiniStep { width: (steps.width - 2 * steps.spacing) / 3; label: "分享邀请" }
                MiniStep { width: (steps.width - 2 * steps.spacing) / 3; label: "好友绑定" }
                MiniStep { width: (steps.width - 2 * steps.spacing) / 3; label: "领取奖励" }
            }
            CampaignPrimaryButton {
                objectName: "inviteButton"
                width: parent.width
                height: 46
                label: "立即邀请"
                gradientStart: Theme.palette.onAccent
                gradientEnd: "#FFE4DC"
                textColor: Theme.palette.campaignCoralMiddle
                onTapped: dialog.invite()
            }
        }
    }

    footer: Component {
        Item {
            implicitHeight: 28
            Text {
                id: never
                anchors.centerIn: parent
                text: "不再提示"
                color: "white"
                font.pixelSize: 12
                font.underline: true
            }
            MouseArea {
                objectName: "neverPromptArea"
                anchors.centerIn: never
                width: never.implicitWidth + 40
                height: 32
                onClicked: dialog.neverPrompt()
            }
        }
    }
    // qmllint enable unqualified
}
