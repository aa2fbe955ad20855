pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// "/toast-test": one button per toast kind and for the loading HUD. ToastTestController runs them.
Rectangle {
    id: page

    color: Theme.pageBackground

    ToastTestController {
        id: controller
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 56
        color: Theme.palette.surface
        Rectangle {
            objectName: "toastTestBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: 18
            color: "transparent"
            AppSvgIcon {
                anchors.centerIn: parent
                assetName: "assets/icons/arrow-back.svg"
                size: 20
                color: Theme.colors.onBackground
            }
            TapHandler { onTapped: Navigator.pop() }
        }
        Text {
            anchors.centerIn: parent
            text: "Toast & Loading 测试"
            color: Theme.colors.onBackground
            font.pixelSize: 17
            font.weight: Font.Medium
        }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height + 32
        clip: true

        Column {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            Text { text: "Toast 测试"; font.pixelSize: 18; font.bold: true; color: Theme.palette.text }
            Repeater {
                model: [
                    { label: "成功提示", tone: Theme.palette.successSolid, ink: Theme.palette.onAccent, action: "success" },
                    { label: "错误提示", tone: Theme.palette.dangerSolid, ink: Theme.palette.onAccent, action: "error" },
                    { label: "信息提示", tone: Theme.palette.infoSolid, ink: Theme.palette.onAccent, action: "info" },
                    { label: "警告提示", tone: Theme.palette.warningSolid, ink: Theme.palette.onAccent, action: "warning" },
                    { label: "Loading Toast", tone: Theme.palette.inverse, ink: Theme.palette.onInverse, action: "loading" }
                ]
                delegate: ToastTestButton {
                    required property var modelData
                    width: column.width
                    text: modelData.label
                    tone: modelData.tone
                    ink: modelData.ink
                    onTapped: {
                        switch (modelData.action) {
                        case "success": controller.showSuccess(); break
                        case "error": controller.showError(); break
                        case "info": controller.showInfo(); break
                        case "warning": controller.showWarning(); break
                        case "loading": controller.showLoadingToast(); break
                        }
                    }
                }
            }
            Item { width: 1; height: 20 }
            Text { text: "Loading HUD 测试"; font.pixelSize: 18; font.bold: true; color: Theme.palette.text }
            ToastTestButton { width: column.width; text: "显示 Loading HUD"; tone: Theme.palette.supportSolid; onTapped: controller.showHud() }
            ToastTestButton { width: column.width; text: "可点击关闭的 Loading"; tone: Theme.palette.accent; onTapped: controller.showDismissibleHud() }
            ToastTestButton { width: column.width; text: "隐藏 Loading HUD"; tone: Theme.palette.neutralSolid; onTapped: controller.hideHud() }
            Rectangle {
                width: column.width
                height: notes.height + 24
                color: Theme.palette.surface
                border.color: Theme.palette.neutralLine
                radius: 8
                Column {
                    id: notes
                    x: 12
                    y: 12
                    Repeater {
                        model: ["说明：", "• Toast 会自动消失（2秒）", "• Loading Toast 不会自动消失",
                                "• Loading HUD 支持点击背景关闭", "• 所有动画效果与原型完全一致"]
                        delegate: Text {
                            required property string modelData
                            text: modelData
                            color: Theme.palette.textNeutral
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }
}
