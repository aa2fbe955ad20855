#pragma once

#include <QString>
#include <QStringList>

namespace tavrel::theme {

/// The family of the client's own Han faces (regular and bold): the characters its own texts
/// use, cut out of Noto Sans CJK SC at build time.
inline constexpr auto kUiHanFamily = "Tavrel UI Han";

/// Starts registering the client's Han faces on a worker thread (reading them takes several
/// milliseconds); installUiFonts() finishes the job, and so does whatever asks for the
/// interface's fonts first. The main thread must not lay out text in between. A process that
/// quits before then waits for the worker as it quits.
void startUiFontRegistration();

/// Registers the client's Han faces (or takes the registration started before) and lists them
/// behind the interface's font: texts take the Han glyphs they have from them, everything else
/// (Latin, and Han the client's own texts never use, such as names the service sends) comes
/// from the system's fonts as before, and line metrics stay the interface font's. Call on the
/// main thread before the first text is laid out; false when the faces could not be registered
/// (texts then use the system's fonts only).
bool installUiFonts();

/// Installs the interface fonts when that is still to do, then loads the faces the first
/// screens draw with (the interface font and the Han faces, regular and bold) into this
/// thread's font cache, so the first page's texts find them ready. For a moment this thread
/// would otherwise spend waiting.
void warmUpInterfaceFonts();

/// What a text style lists after its own family: the interface font's resolved family and the
/// Han faces. Finishes a registration that was started; empty until installUiFonts() succeeded.
QStringList uiFallbackFamilies();

} // namespace tavrel::theme
