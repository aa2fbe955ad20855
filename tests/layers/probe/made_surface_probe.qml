import QtQuick

// Surfaces made at run time outside the primitive, from a text or incubated: qml_modal_check must
// find two.
Item {
    id: page

    Component {
        id: sheet
        Item {}
    }

    function openFromText() {
        Qt.createQmlObject("import QtQuick; Rectangle { anchors.fill: parent }", page)
    }
    function openIncubated() {
        sheet.incubateObject(page)
    }
    // A component only named is no surface: no finding.
    property Component later: sheet
}
