import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Nothing to show: loaded once the first frame is out, so that the controls, their style and
// the layouts that the pages after the splash use are registered while the splash shows,
// rather than when the next page opens.
QtObject {}
