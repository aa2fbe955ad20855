#pragma once

#include <functional>

namespace tavrel::host {

class VespralWindow;

/// The program from its start to its end: console, command line, application object, the main
/// window with the UI engine, the message loop, and the end in its one order. `started` runs
/// once the window exists, before the loop (a test's driver takes over from there). The
/// process's exit code: the loop's, or 1 when the window cannot be created.
int runProgram(int argc, char** argv, const std::function<void(VespralWindow&)>& started = {});

} // namespace tavrel::host
