import QtQuick
import QtQuick.Layouts
import Tavrel.App

// Lies over a splash page while the network is not usable: the user is asked to check the
// network and retry. It lies on a window layer, so nothing beneath can be reached.
Item {
    id: overlay

    signal retry()
    signal openSettings()

    readonly property var accent: Theme.adaptiveGradientDiagonal

    WindowLayer {
        id: layer
        shown: true
        owner: overlay
        dimColor: Theme.palette.scrim

        Rectangle {
            id: card
            anchors.centerIn: parent
            width: Math.min(360, layer.width - 48)
            implicitHeight: content.implicitHeight + 48
            height: implicitHeight
            radius: 20
            color: Theme.colors.surface

            ColumnLayout {
                id: content
                anchors.fill: parent
                anchors.margins: 24
                spacing: 0

                // A Wi-Fi-off mark on the accent gradient.
                Item {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 64
                    implicitHeight: 64
                    // A circle turned by 45 degrees turns its left-to-right gradient into the
                    // top-left to bottom-right one.
                    Rectangle {
                        anchors.fill: parent
                        radius: 32
                        rotation: 45
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: overlay.accent.start }
                            GradientStop { position: 1; color: overlay.accent.end }
                        }
                    }
                    Canvas {
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.strokeStyle = "white"
                            ctx.fillStyle = "white"
                            ctx.lineWidth = 3
                            ctx.lineCap = "round"
                            const cx = width / 2, cy = height * 0.8
                            for (const r of [24, 16, 8]) {
                                ctx.beginPath()
                                ctx.arc(cx, cy, r, Math.PI * 1.25, Math.PI * 1.75)
                                ctx.stroke()
                            }
                            ctx.beginPath()
                            ctx.arc(cx, cy, 2.5, 0, Math.PI * 2)
                            ctx.fill()
                            ctx.beginPath()
                            ctx.moveTo(4, 3)
                            ctx.lineTo(width - 4, height - 3)
                            ctx.stroke()
                        }
                    }
                }

                Text {
                    Layout.fillWidth: true
                    Layout.topMargin: 16
                    text: "需要网络权限"
                    horizontalAlignment: Text.AlignHCenter
                    font: Theme.text.headlineLarge.font
                    color: Theme.text.headlineLarge.color
                }
                Text {
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    text: "检测到当前无法联网。请检查网络连接或在系统设置中允许本应用访问网络，然后点击\"重试\"。"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    lineHeight: 1.5
                    lineHeightMode: Text.ProportionalHeight
                    font: Theme.text.bodyMedium.font
                    color: Theme.text.bodyMedium.color
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    spacing: 12

                    AppButton {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        variant: "outlined"
                        text: "重试"
                        onClicked: overlay.retry()
                    }
                    AppButton {
                        id: settingsButton
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        text: "去设置"
                        onClicked: overlay.openSettings()
                        background: Rectangle {
                            implicitHeight: 40
                            radius: 12
                            opacity: settingsButton.down ? 0.85 : 1
                            // Solid fills the white label reads on in every theme (the lighter
                            // dark-theme brand gradient does not carry it).
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: Theme.palette.accent }
                                GradientStop { position: 1; color: Theme.palette.infoSolid }
                            }
                        }
                    }
                }
            }
        }
    }
}
