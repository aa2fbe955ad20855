pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.App

// The scenario row and the chosen scenario's description. The controller says which is chosen;
// a tap on another card reports its name.
Column {
    id: selector
    property var scenarios: []
    property var selected: ({})
    signal chosen(string name)

    spacing: 12

    function glyph(icon) {
        const drawing = ({ "play": "play", "gamepad": "gamepad", "web": "fa-globe", "download": "arrow-down", "briefcase": "briefcase", "tune": "sliders" })[icon] || "circle-outline"
        return "assets/icons/" + drawing + ".svg"
    }

    Text {
        text: "AI优化场景"
        font.pixelSize: 16
        font.bold: true
        color: Theme.colors.onSurface
    }

    Flickable {
        width: selector.width
        height: 84
        contentWidth: row.width
        flickableDirection: Flickable.HorizontalFlick
        clip: true
        Row {
            id: row
            spacing: 10
            Repeater {
                model: selector.scenarios
                delegate: Rectangle {
                    id: scenarioCard
                    required property var modelData
                    objectName: "aiScenario_" + modelData.name
                    width: 76
                    height: 80
                    radius: 14
                    color: modelData.selected ? Theme.colors.primary : Theme.colors.surface
                    border.color: modelData.selected ? Theme.colors.primary : Theme.colors.outlineVariant
                    Behavior on color {
                        ColorAnimation {
                            duration: 200
                        }
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 6
                        AppSvgIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            assetName: selector.glyph(scenarioCard.modelData.icon)
                            size: 22
                            color: scenarioCard.modelData.selected ? Theme.colors.onPrimary : Theme.colors.primary
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: scenarioCard.modelData.label
                            font.pixelSize: 13
                            color: scenarioCard.modelData.selected ? Theme.colors.onPrimary : Theme.colors.onSurface
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: if (!scenarioCard.modelData.selected) selector.chosen(scenarioCard.modelData.name)
                    }
                }
            }
        }
    }

    Rectangle {
        width: selector.width
        height: description.implicitHeight + 24
        radius: 12
        color: Theme.colors.surface
        border.color: Theme.colors.outlineVariant
        Row {
            x: 12
            y: 12
            spacing: 12
            Rectangle {
                width: 40
                height: 40
                radius: 10
                color: Theme.colors.primary
                AppSvgIcon {
                    anchors.centerIn: parent
                    assetName: selector.glyph(selector.selected.icon)
                    size: 20
                    color: Theme.colors.onPrimary
                }
            }
            Column {
                id: description
                width: selector.width - 88
                spacing: 4
                Text {
                    text: selector.selected.title || ""
                    font.weight: Font.DemiBold
                    color: Theme.colors.onSurface
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: selector.selected.description || ""
                    font.pixelSize: 12
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }
    }
}
