import QtQuick
import Qt5Compat.GraphicalEffects

// A gradient in the shape of one of the splash page's texts, laid over it: top to bottom
// (`vertical`) or left to right, from `from` to `to`. The splash page loads it after its
// first frame; where the renderer has no shader effects it draws nothing and the text beneath
// shows plain.
LinearGradient {
    id: effect

    property bool vertical: true
    property color from
    property color to

    start: Qt.point(0, 0)
    end: vertical ? Qt.point(0, height) : Qt.point(width, 0)
    gradient: Gradient {
        GradientStop { position: 0; color: effect.from }
        GradientStop { position: 1; color: effect.to }
    }
}
