import QtQuick
import Tavrel.App

// Each form of an endless motion that goes on while the window shows nothing: the check must
// find all seven, and none of the bound ones after them.
Item {
    id: probe
    property real t
    property bool busy

    // 1. Started by a call, with no running binding at all.
    NumberAnimation { id: started; target: probe; property: "t"; loops: Animation.Infinite }
    // 2. Running for good.
    RotationAnimator on rotation {
        running: true
        loops: Animation.Infinite
    }
    // 3. A value source on one line.
    NumberAnimation on t { from: 0; to: 1; loops: Animation.Infinite }
    // 4. A group that loops, bound to its own state only; its children do not stop it.
    SequentialAnimation {
        running: probe.busy
        loops: -1
        NumberAnimation { target: probe; property: "t"; to: 1; running: WindowExposure.exposed }
    }
    // 5. A repeating timer.
    Timer { interval: 100; repeat: true; running: probe.busy }
    // 6. An animated image, which plays by default.
    AnimatedImage { source: "spinner.gif" }
    // 7. An endless child of a group that is not bound.
    ParallelAnimation {
        running: probe.busy
        NumberAnimation { target: probe; property: "t"; loops: Animation.Infinite }
    }

    // Bound: none of these counts.
    NumberAnimation on opacity { from: 0; to: 1; loops: Animation.Infinite; running: WindowExposure.exposed }
    SequentialAnimation {
        running: probe.busy && WindowExposure.exposed
        loops: Animation.Infinite
        NumberAnimation { target: probe; property: "t"; loops: Animation.Infinite }
    }
    Timer { interval: 100; repeat: false; running: probe.busy }
    Timer { interval: 100; repeat: true; running: probe.busy && WindowExposure.exposed }
    NumberAnimation { target: probe; property: "t"; to: 1; duration: 300 }
    function spin() {
        if (probe.busy) {
            started.start()
        }
    }
}
