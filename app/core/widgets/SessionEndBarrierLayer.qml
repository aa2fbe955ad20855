import QtQuick
import Tavrel.App

// While the session ends (from the confirmed sign-out, or any other way it ends, until its
// sequence is over) the pages and the drawer beneath take nothing: no press, wheel or key. It
// follows the ending alone (SessionEndBarrier) and so goes with it. The root window holds one,
// beneath the dialogs, the loading card and the toasts, which tell how the ending goes.
Item {
    id: layer

    SessionEndBarrier {
        id: sessionEnd
    }
    WindowLayer {
        objectName: "sessionEndBarrier"
        shown: sessionEnd.active
        z: 800

        Item {
            anchors.fill: parent
            focus: true
            Keys.onPressed: event => event.accepted = true
        }
    }
}
