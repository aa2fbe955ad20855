// Every form of a state compared with a text that qml_state_check must find, one per flagged
// line (the test expects six), and the lines it must leave alone. Never loaded.
import QtQuick

Item {
    id: probe
    property var controller
    property var shell
    property string kind
    property string text

    // Found: a dotted property.
    visible: controller.view === "list"
    // Found: the text first.
    enabled: "menu" !== controller.openDialog
    // Found: a bare property.
    opacity: kind == 'section' ? 1 : 0.5
    // Found: operand and text on two lines.
    clip: controller.versionMark
          === "loading"
    // Found: a property the C++ side declares with an enum type (not among the fixed names).
    focus: shell.face === "A"
    // Found: a switch over a state.
    function pick() {
        switch (controller.status) {
        case "ready": return 1
        }
        return 0
    }

    // Left alone: enum values, empty texts of plain properties, typeof, comments, other names.
    // controller.view === "list"
    width: controller.view === ListPageView.List ? 1 : 0
    height: probe.text !== "" ? 1 : 0
    z: typeof controller.kind === "string" ? 1 : 0
    antialiasing: controller.variant === "outlined"
}
