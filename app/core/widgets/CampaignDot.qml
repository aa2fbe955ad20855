import QtQuick

// A filled decorative circle of the campaign cards.
Rectangle {
    property real size: 8

    width: size
    height: size
    radius: size / 2
}
