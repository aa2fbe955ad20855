import QtQuick

// Loaded by the engine as it starts: see Engine::Engine.
QtObject {}
