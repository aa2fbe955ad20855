pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Tavrel.App

// "/feedback": a problem type, a description, the device facts and "提交反馈".
// FeedbackPageController decides: the selection, the submission with its toasts, the facts,
// and leaving one second after a success.
AuthBackground {
    id: page

    FeedbackPageController {
        id: controller
        onCloseRequested: Navigator.pop()
    }

    TapHandler {
        onTapped: page.forceActiveFocus()
    }

    AuthTopBar {
        id: topBar
        x: 16
        y: 12
        width: parent.width - 32
        title: "问题反馈"
        onBack: Navigator.pop()
        AuthTextLink {
            objectName: "feedbackMine"
            anchors.verticalCenter: parent.verticalCenter
            text: "我的反馈"
            size: 12
            onTapped: Navigator.push("/feedback-list")
        }
    }

    Flickable {
        id: scroller
        anchors.top: topBar.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: bottomBar.top
        contentHeight: card.height + 32
        clip: true

        FeedbackSectionCard {
            id: card
            x: 16
            y: 8
            width: scroller.width - 32

            Text {
                text: "提交服务反馈"
                color: AuthDesign.ink
                font.pixelSize: 18
                font.weight: Font.ExtraBold
            }
            Text {
                width: parent.width
                text: "请描述您遇到的问题，我们会结合设备信息定位处理。"
                wrapMode: Text.Wrap
                color: AuthDesign.muted
                font.pixelSize: 12
            }
            FeedbackSectionHeader { width: parent.width; title: "问题类型"; marker: "*必选" }
            Grid {
                id: tiles
                width: parent.width
                columns: 2
                spacing: 10
                Repeater {
                    model: controller.problemTypes
                    delegate: Rectangle {
                        id: tile
                        required property var modelData
                        required property int index
                        readonly property bool selected: controller.selectedIndex === index
                        objectName: "feedbackType" + index
                        width: (tiles.width - tiles.spacing) / 2
                        height: width / 3.2
                        radius: 12
                        color: selected ? AuthDesign.surface : AuthDesign.tint
                        border.color: selected ? AuthDesign.focusBorder : AuthDesign.hairline
                        border.width: selected ? 1.2 : 1
                        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutCubic } }
                        Text {
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.right: check.left
                            anchors.rightMargin: 6
                            anchors.verticalCenter: parent.verticalCenter
                            text: tile.modelData.label
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: tile.selected ? AuthDesign.ink : AuthDesign.muted
                            font.pixelSize: 13
                            font.bold: tile.selected
                        }
                        AppSvgIcon {
                            id: check
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            visible: tile.selected
                            assetName: "assets/icons/check.svg"
                            size: 14
                            color: AuthDesign.ink
                        }
                        TapHandler {
                            onTapped: controller.selectedIndex = tile.index
                        }
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: AuthDesign.hairline }
            FeedbackSectionHeader { width: parent.width; title: "问题描述"; marker: "*必填" }
            Rectangle {
                width: parent.width
                height: 7 * 18 + 24
                radius: 12
                color: description.activeFocus ? AuthDesign.fieldFocused : AuthDesign.tint
                border.color: description.activeFocus ? AuthDesign.focusBorder : AuthDesign.hairline
                border.width: 1
                Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }
                ScrollView {
                    anchors.fill: parent
                    anchors.margins: 12
                    TextArea {
                        id: description
                        objectName: "feedbackDescription"
                        placeholderText: "请详细描述您遇到的问题，以便我们更好地帮助您..."
                        placeholderTextColor: AuthDesign.faint
                        wrapMode: TextEdit.Wrap
                        color: AuthDesign.ink
                        font.pixelSize: 13
                        background: null
                        padding: 0
                    }
                }
            }
            Row {
                spacing: 6
                AppSvgIcon { assetName: "assets/icons/fa-info-circle.svg"; size: 12; color: AuthDesign.faint }
                Text { text: "描述越具体，客服定位与处理越快"; color: AuthDesign.faint; font.pixelSize: 12 }
            }
            Rectangle { width: parent.width; height: 1; color: AuthDesign.hairline }
            Rectangle {
                width: parent.width
                height: facts.height + 28
                radius: AuthDesign.subtleRadius
                color: AuthDesign.middle
                border.color: AuthDesign.hairline
                Column {
                    id: facts
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 8
                    Row {
                        spacing: 8
                        Rectangle {
                            width: 24
                            height: 24
                            radius: 12
                            color: AuthDesign.hairline
                            AppSvgIcon {
                                anchors.centerIn: parent
                                assetName: "assets/icons/devices.svg"
                                size: 14
                                color: AuthDesign.ink
                            }
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "设备信息"
                            color: AuthDesign.ink
                            font.pixelSize: 13
                            font.bold: true
                        }
                    }
                    Repeater {
                        model: controller.deviceFacts
                        delegate: Item {
                            id: fact
                            required property var modelData
                            width: facts.width
                            height: Math.max(factLabel.height, factValue.height)
                            Text {
                                id: factLabel
                                text: fact.modelData.label
                                color: AuthDesign.muted
                                font.pixelSize: 12
                            }
                            Text {
                                id: factValue
                                anchors.right: parent.right
                                width: parent.width - factLabel.width - 16
                                horizontalAlignment: Text.AlignRight
                                wrapMode: Text.Wrap
                                text: fact.modelData.value
                                color: AuthDesign.ink
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 90
        color: Qt.rgba(AuthDesign.surface.r, AuthDesign.surface.g, AuthDesign.surface.b, 0.95)
        Rectangle { width: parent.width; height: 1; color: AuthDesign.hairline }
        Column {
            x: 16
            y: 12
            width: parent.width - 32
            spacing: 8
            GradientButton {
                objectName: "feedbackSubmit"
                width: parent.width
                height: 42
                text: "提交反馈"
                loading: controller.submitting
                onTapped: controller.submit(description.text)
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 6
                AppSvgIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    assetName: "assets/icons/shield-outline.svg"
                    size: 12
                    color: AuthDesign.faint
                }
                Text { text: "我们会认真处理每一条反馈"; color: AuthDesign.faint; font.pixelSize: 11 }
            }
        }
    }
}
