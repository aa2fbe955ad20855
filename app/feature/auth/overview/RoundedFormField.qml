import QtQuick
import Tavrel.App

// The recovery and change-password field: the sign-in field's look, reporting each change.
AuthInputField {
    id: field

    signal edited(string text)

    Connections {
        target: field.input
        function onTextEdited() { field.edited(field.input.text) }
    }
}
