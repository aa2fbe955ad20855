import QtQuick
import Tavrel.App

// The top colour (white in the light palette), a near-white blue-grey at 0.42, the tint at the
// bottom.
Rectangle {
    gradient: Gradient {
        GradientStop { position: 0; color: AuthDesign.top }
        GradientStop { position: 0.42; color: AuthDesign.middle }
        GradientStop { position: 1; color: AuthDesign.tint }
    }
}
