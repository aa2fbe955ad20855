#pragma once

// The Windows calls of the host's start-up and window: console, COM, the user's app theme and
// the dark title bar. Plain Win32 without Qt, so they are cross-built and tested under Wine.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::host::win32 {

/// Attaches to the parent's console; under a debugger without one, opens a console and points
/// standard output and error at it, then calls `resyncEngineStreams`.
void AttachOrCreateConsole(const std::function<void()>& resyncEngineStreams = {});

/// COM for this thread, apartment-threaded (the result is deliberately not acted on).
void InitializeCom();
void UninitializeCom();

/// A DWORD registry value, when it can be read.
std::optional<std::uint32_t> ReadRegistryDword(HKEY root, const wchar_t* key, const wchar_t* value);
/// "AppsUseLightTheme" of the current user: 0 for dark applications.
std::optional<std::uint32_t> ReadAppsUseLightTheme();
/// Sets DWMWA_USE_IMMERSIVE_DARK_MODE on the window; returns the DWM call's result.
HRESULT SetImmersiveDarkMode(HWND window, bool dark);
/// Dark title bar when the user's value is 0; nothing when it cannot be read.
void ApplyWindowTheme(HWND window);

/// Whether a top-level window message says the session ends: WM_QUERYENDSESSION, and
/// WM_ENDSESSION with a non-zero wParam (the session really ends; zero means it goes on).
bool IsSessionEndMessage(UINT message, WPARAM wParam);
/// Whether a console control event asks the process to end: Ctrl+C, Ctrl+Break, the console
/// window closing, the user logging off, the system shutting down.
bool IsConsoleEndEvent(DWORD controlType);

/// Watches the console's control events. On one that asks the process to end, `requestEnd` is
/// called (from the system's handler thread: it must only hand the request to the main
/// thread), and the handler thread then waits, up to `waitLimitMs`, for EndRequestDone(), so
/// that the process is not ended before its quit sequence has run (the system ends it once the
/// handler returns, and for a closing console after about 5 s in any case). False when the
/// handler cannot be installed.
bool WatchConsoleEnd(std::function<void()> requestEnd, DWORD waitLimitMs);
/// The quit sequence asked for by a console event has run: the waiting handler returns.
void EndRequestDone();

/// UTF-16 to UTF-8, rejecting invalid text (then empty).
std::string WideToUtf8(const wchar_t* text);
/// The process's arguments after the program name, as UTF-8 (empty when splitting fails).
std::vector<std::string> CollectCommandLineArguments();

} // namespace tavrel::host::win32
