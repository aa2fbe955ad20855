import QtQuick
import Tavrel.App

// The tab rows of face A's sheets: the program's one tab row in face A's colours (the lit pill
// is the filled-button indigo, as a chosen chip is).
TabRow {
    trackColor: FaceATheme.chipFill
    litColor: FaceATheme.buttonFill
    litInk: FaceATheme.onButton
    ink: FaceATheme.textSecondary
}
