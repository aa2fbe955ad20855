#include "app/core/theme/interface_fonts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QResource>
#include <cstdio>
#include <future>
#include <optional>

namespace tavrel::theme {

namespace {

QStringList g_fallbacks;
/// The registration started on a worker thread, until installUiFonts() takes its result.
std::optional<std::future<bool>> g_registering;
/// The faces could not be registered: nothing tries again (the library's data stays as it is).
bool g_failed = false;

/// The face's bytes, read in place from the library when stored uncompressed.
QByteArray resourceBytes(const QString& path)
{
    const QResource resource(path);
    if (!resource.isValid()) return {};
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
    return resource.uncompressedData();
}

/// Adds the Han faces to the font database (which is safe from any thread).
bool registerHanFaces()
{
    for (const char* style : {"Regular", "Bold"}) {
        const QByteArray bytes = resourceBytes(QStringLiteral(":/fonts/TavrelUIHan-%1.otf").arg(QLatin1String(style)));
        if (bytes.isEmpty() || QFontDatabase::addApplicationFontFromData(bytes) < 0) return false;
    }
    return true;
}

} // namespace

void startUiFontRegistration()
{
    if (g_registering || !g_fallbacks.isEmpty() || g_failed) return;
    g_registering = std::async(std::launch::async, registerHanFaces);
    // A process that ends before anything takes the faces up (a later start handing over to the
    // running one ends at once) waits for the worker: the font database goes with the
    // application object, and a worker still adding to it would write into freed memory.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
            if (g_registering) g_registering->wait();
        });
    }
}

bool installUiFonts()
{
    if (!g_fallbacks.isEmpty()) return true;
    if (g_failed) return false;
    bool registered = false;
    if (g_registering) {
        registered = g_registering->get();
        g_registering.reset();
    } else {
        registered = registerHanFaces();
    }
    if (!registered) {
        g_failed = true;
        std::fprintf(stderr, "the interface's Han faces could not be registered\n");
        return false;
    }
    // The family as resolved, not as named ("Sans Serif" is an alias): a first family that the
    // font database does not know by that name would hand the primary place, and with it the
    // line metrics, to the next one in the list.
    QFont font = QGuiApplication::font();
    const QString primary = QFontInfo(font).family();
    g_fallbacks = {primary, QString::fromLatin1(kUiHanFamily)};
    font.setFamilies(g_fallbacks);
    QGuiApplication::setFont(font);
    return true;
}

void warmUpInterfaceFonts()
{
    installUiFonts();
    // Faces are shared by every size of a font in a thread; one size of each weight loads them.
    QFont font = QGuiApplication::font();
    font.setPixelSize(16);
    for (const bool bold : {false, true}) {
        font.setBold(bold);
        QFontMetricsF(font).horizontalAdvance(QStringLiteral("Tavrel 网络"));
    }
}

QStringList uiFallbackFamilies()
{
    if (g_registering) installUiFonts();
    return g_fallbacks;
}

} // namespace tavrel::theme
