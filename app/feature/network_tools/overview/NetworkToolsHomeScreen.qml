pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavrel.App

// The tools hub: the banner, the three main tools and four more. A card asks the shell to
// push its page (`open`); ToolsHub says which page that is.
PalettePage {
    id: hub

    signal open(string page, string title, int tab)

    colors: FaceATheme

    Flickable {
        id: flick
        objectName: "toolsHubScroll"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.DragOverBounds
        clip: true

        ColumnLayout {
            id: column
            x: 16
            y: 8
            width: flick.width - 32
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                spacing: 10
                Rectangle {
                    width: 36
                    height: 36
                    radius: 10
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.palette.supportAccent }
                        GradientStop { position: 1; color: Theme.palette.accentSoft }
                    }
                    AppSvgIcon { anchors.centerIn: parent; assetName: "assets/icons/router.svg"; size: 20; color: "white" }
                }
                Text {
                    objectName: "toolsHubTitle"
                    Layout.fillWidth: true
                    text: ToolsHub.title
                    color: FaceATheme.textMain
                    font.pixelSize: 20
                    font.bold: true
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 110
                radius: 16
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.palette.supportSolid }
                    GradientStop { position: 1; color: Theme.palette.accent }
                }
                Column {
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Text { text: "专业网络诊断"; color: "white"; font.pixelSize: 20; font.bold: true }
                    Text { text: "一站式网络测试工具"; color: Theme.palette.onAccent }
                }
                AppSvgIcon { anchors.right: parent.right; anchors.rightMargin: 20; anchors.verticalCenter: parent.verticalCenter; assetName: "assets/icons/timer.svg"; size: 40; color: "white" }
            }

            Text { text: "核心功能"; color: FaceATheme.textMain; font.pixelSize: 16; font.bold: true }
            Repeater {
                model: ToolsHub.mainCards
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    objectName: "toolCard_" + modelData.title
                    Layout.fillWidth: true
                    implicitHeight: 76
                    radius: 14
                    color: FaceATheme.surface
                    RowLayout {
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 12
                        Rectangle {
                            width: 44
                            height: 44
                            radius: 12
                            color: card.modelData.tint
                            FaceAMark { anchors.centerIn: parent; icon: card.modelData.icon; tint: FaceATheme.markInk(card.modelData.accent, FaceATheme.surface); size: 22 }
                        }
                        Column {
                            Layout.fillWidth: true
                            Text { text: card.modelData.title; color: FaceATheme.textMain; font.bold: true; font.pixelSize: 16 }
                            Text { text: card.modelData.subtitle; color: FaceATheme.textSecondary; font.pixelSize: 12 }
                        }
                        AppSvgIcon { assetName: "assets/icons/chevron-right.svg"; size: 20; color: FaceATheme.textSecondary }
                    }
                    MouseArea { anchors.fill: parent; onClicked: hub.open(card.modelData.page, card.modelData.title, card.modelData.tab) }
                }
            }

            Text { text: "更多工具"; color: FaceATheme.textMain; font.pixelSize: 16; font.bold: true }
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 12
                rowSpacing: 12
                Repeater {
                    model: ToolsHub.miniCards
                    delegate: Rectangle {
                        id: mini
                        required property var modelData
                        objectName: "toolCard_" + modelData.title
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        implicitHeight: 96
                        radius: 14
                        color: FaceATheme.surface
                        Column {
                            anchors.centerIn: parent
                            spacing: 8
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 40
                                height: 40
                                radius: 12
                                color: mini.modelData.tint
                                FaceAMark { anchors.centerIn: parent; icon: mini.modelData.icon; tint: FaceATheme.markInk(mini.modelData.accent, FaceATheme.surface); size: 20 }
                            }
                            Text { anchors.horizontalCenter: parent.horizontalCenter; text: mini.modelData.title; color: FaceATheme.textMain }
                        }
                        MouseArea { anchors.fill: parent; onClicked: hub.open(mini.modelData.page, mini.modelData.title, mini.modelData.tab) }
                    }
                }
            }
        }
    }
}
