import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Tavrel.App

// The update dialog's box: header with the brand mark, title and version badge, the forced
// warning, the service's title and notes (HTML or a fallback text), and the buttons.
Rectangle {
    id: card

    required property VersionUpdateDialogController controller
    readonly property var tokens: BrandDialogTokens.of(Theme.dark)
    readonly property bool forced: controller.forceUpdate
    readonly property var titleView: controller.html(controller.updateTitle, "更新内容", {
        color: tokens.textPrimary, size: 16, weight: 800, titleColor: tokens.textPrimary,
        accentColor: tokens.accent, tintColor: tokens.surfaceMuted })
    readonly property var notesView: controller.html(controller.contentHtml, "修复已知问题，提升用户体验", {
        color: tokens.textSecondary, size: 14, weight: 400, titleColor: tokens.textPrimary,
        accentColor: tokens.accent, tintColor: tokens.surfaceMuted })

    width: Math.min(338, parent ? parent.width - 48 : 338)
    height: column.implicitHeight
    radius: 18
    color: tokens.surface
    border.width: 1
    border.color: tokens.border
    clip: true

    // Clicks on the box stay on it (the barrier behind it may dismiss).
    MouseArea {
        anchors.fill: parent
    }

    Column {
        id: column
        width: parent.width

        Item {
            id: header
            width: parent.width
            height: Math.max(166, headerColumn.implicitHeight + 40)

            // A soft glow behind the mark; red-tinted for a forced update.
            Shape {
                id: glow
                anchors.horizontalCenter: parent.horizontalCenter
                width: 240
                height: header.height
                ShapePath {
                    strokeWidth: -1
                    fillGradient: RadialGradient {
                        centerX: glow.width / 2
                        centerY: 70
                        centerRadius: 120
                        focalX: centerX
                        focalY: centerY
                        GradientStop {
                            position: 0
                            color: card.forced ? Qt.rgba(0.86, 0.15, 0.15, 0.18) : Qt.rgba(0.39, 0.45, 0.55, 0.16)
                        }
                        GradientStop {
                            position: 1
                            color: "transparent"
                        }
                    }
                    startX: 0
                    startY: 0
                    PathLine { x: glow.width; y: 0 }
                    PathLine { x: glow.width; y: glow.height }
                    PathLine { x: 0; y: glow.height }
                    PathLine { x: 0; y: 0 }
                }
            }

            Column {
                id: headerColumn
                anchors.horizontalCenter: parent.horizontalCenter
                y: 24
                spacing: 10

                BrandLogoMark {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 76
                    logoSize: 46
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: card.controller.heading
                    font.pixelSize: 20
                    font.weight: Font.Bold
                    color: card.tokens.textPrimary
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: badge.implicitWidth + 20
                    height: 24
                    radius: 12
                    color: card.tokens.surfaceMuted
                    border.width: 1
                    border.color: card.tokens.border
                    Text {
                        id: badge
                        anchors.centerIn: parent
                        text: card.controller.versionBadge
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: card.tokens.textSecondary
                    }
                }
            }

            Rectangle {
                visible: !card.forced
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                width: 30
                height: 30
                radius: 15
                color: card.tokens.surfaceMuted
                AppSvgIcon {
                    anchors.centerIn: parent
                    assetName: "assets/icons/close.svg"
                    size: 14
                    color: card.tokens.iconMuted
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: card.controller.act("close")
                }
            }
        }

        Column {
            x: 20
            width: parent.width - 40
            spacing: 12

            Rectangle {
                visible: card.forced
                width: parent.width
                height: warning.implicitHeight + 20
                radius: 10
                color: card.tokens.dangerSoft
                border.width: 1
                border.color: Qt.rgba(0.86, 0.15, 0.15, 0.3)
                Row {
                    id: warning
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 8
                    Rectangle {
                        width: 18
                        height: 18
                        radius: 9
                        color: Theme.palette.dangerText
                        Text {
                            anchors.centerIn: parent
                            text: "!"
                            color: "white"
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                    }
                    Text {
                        width: parent.width - 26
                        text: "此版本为强制更新，必须更新后才能继续使用"
                        wrapMode: Text.Wrap
                        color: Theme.palette.dangerText
                        font.pixelSize: 13
                        font.weight: Font.Bold
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 8
                Rectangle {
                    width: 4
                    height: 18
                    radius: 2
                    color: card.tokens.accent
                }
                Text {
                    width: parent.width - 12
                    text: card.titleView.text
                    textFormat: card.titleView.rich ? Text.RichText : Text.PlainText
                    wrapMode: Text.Wrap
                    color: card.tokens.textPrimary
                    font.pixelSize: 16
                    font.weight: Font.ExtraBold
                    lineHeight: 1.5
                }
            }

            Rectangle {
                width: parent.width
                height: Math.min(210, notes.implicitHeight + 24)
                radius: 12
                color: card.tokens.surfaceMuted
                border.width: 1
                border.color: card.tokens.border
                clip: true
                Flickable {
                    anchors.fill: parent
                    anchors.margins: 12
                    contentHeight: notes.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    interactive: contentHeight > height
                    ScrollBar.vertical: ScrollBar {}
                    Text {
                        id: notes
                        width: parent.width
                        text: card.notesView.text
                        textFormat: card.notesView.rich ? Text.RichText : Text.PlainText
                        wrapMode: Text.Wrap
                        color: card.tokens.textSecondary
                        font.pixelSize: 14
                        lineHeight: 1.5
                    }
                }
            }

            Row {
                width: parent.width
                height: 42
                spacing: 10

                Rectangle {
                    id: laterButton
                    visible: !card.forced
                    width: (parent.width - 10) * 0.4
                    height: 42
                    radius: 12
                    color: card.tokens.surfaceMuted
                    border.width: 1
                    border.color: card.tokens.border
                    Text {
                        anchors.centerIn: parent
                        text: "稍后更新"
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: card.tokens.textSecondary
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: card.controller.act("later")
                    }
                }
                Rectangle {
                    width: laterButton.visible ? parent.width - laterButton.width - 10 : parent.width
                    height: 42
                    radius: 12
                    color: card.forced ? Theme.palette.dangerSolid : Theme.palette.inverse
                    Text {
                        anchors.centerIn: parent
                        text: "立即更新"
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: card.forced ? Theme.palette.onAccent : Theme.palette.onInverse
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: card.controller.act("update")
                    }
                }
            }

            Item {
                width: 1
                height: 8
            }
        }
    }
}
