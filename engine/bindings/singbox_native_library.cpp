#include "singbox_native_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/logging/logger.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tavrel::engine {

namespace {

constexpr const char* kExportNames[] = {"setupOnce", "setup",   "changeConfigOptions", "start",
                                        "stop",      "restart", "startCommandClient",  "stopCommandClient",
                                        "urlTest"};

#ifdef _WIN32
constexpr const char* kLibraryFile = "libcore.dll";

std::string lastErrorText()
{
    wchar_t* buffer = nullptr;
    const DWORD code = GetLastError();
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const QString text = buffer ? QString::fromWCharArray(buffer).trimmed() : QString("error %1").arg(code);
    LocalFree(buffer);
    return text.toStdString();
}

void* openLibrary(const QString& path)
{
    void* handle = LoadLibraryW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()));
    if (!handle)
        throw NativeLibraryError("Failed to load dynamic library '" + path.toStdString() + "': " + lastErrorText());
    return handle;
}

void* lookUp(void* handle, const char* name)
{
    void* symbol = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
    if (!symbol) throw NativeLibraryError(std::string("Failed to lookup symbol '") + name + "': " + lastErrorText());
    return symbol;
}
#else
constexpr const char* kLibraryFile = "libcore.so";

void* openLibrary(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw NativeLibraryError("Failed to load dynamic library '" + path.toStdString()
                                 + "': " + (why ? why : "unknown error"));
    }
    return handle;
}

void* lookUp(void* handle, const char* name)
{
    dlerror();
    void* symbol = dlsym(handle, name);
    if (!symbol) {
        const char* why = dlerror();
        throw NativeLibraryError(std::string("Failed to lookup symbol '") + name + "': " + (why ? why : "not found"));
    }
    return symbol;
}
#endif

} // namespace

QString nativeLibraryPath(const QString& dataFolder, bool testMode)
{
    const QDir data(dataFolder);
    return QDir::cleanPath(testMode ? data.filePath(QStringLiteral("libcore/") + kLibraryFile)
                                    : data.filePath(kLibraryFile));
}

QString nativeLibraryPath(const QString& dataFolder)
{
    return nativeLibraryPath(dataFolder, qEnvironmentVariableIsSet("VESPRAL_TEST"));
}

QString applicationDataFolder()
{
#ifdef _WIN32
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&applicationDataFolder), &module);
    wchar_t file[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(module, file, DWORD(std::size(file)));
    return QFileInfo(QString::fromWCharArray(file, int(n))).absolutePath();
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&applicationDataFolder), &info) && info.dli_fname)
        return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    return QDir::currentPath();
#endif
}

std::shared_ptr<SingboxNativeLibrary> SingboxNativeLibrary::open(const QString& path)
{
    return std::shared_ptr<SingboxNativeLibrary>(new SingboxNativeLibrary(openLibrary(path)));
}

template <class Fn>
Fn SingboxNativeLibrary::resolve(Export e)
{
    void* symbol = m_symbols[e].load(std::memory_order_acquire);
    if (!symbol) {
        // Two threads may look the same name up at once; both find the same address.
        symbol = lookUp(m_handle, kExportNames[e]);
        m_symbols[e].store(symbol, std::memory_order_release);
    }
    return reinterpret_cast<Fn>(symbol);
}

void SingboxNativeLibrary::setupOnce(void* api)
{
    resolve<void (*)(void*)>(kSetupOnce)(api);
}

char* SingboxNativeLibrary::setup(char* baseDir, char* workingDir, char* tempDir, long long statusPort,
                                  unsigned char debug)
{
    return resolve<char* (*)(char*, char*, char*, long long, unsigned char)>(kSetup)(baseDir, workingDir, tempDir,
                                                                                     statusPort, debug);
}

char* SingboxNativeLibrary::changeConfigOptions(char* optionsJson)
{
    return resolve<char* (*)(char*)>(kChangeConfigOptions)(optionsJson);
}

char* SingboxNativeLibrary::start(char* configPath, unsigned char disableMemoryLimit)
{
    return resolve<char* (*)(char*, unsigned char)>(kStart)(configPath, disableMemoryLimit);
}

char* SingboxNativeLibrary::stop()
{
    return resolve<char* (*)()>(kStop)();
}

char* SingboxNativeLibrary::restart(char* configPath, unsigned char disableMemoryLimit)
{
    return resolve<char* (*)(char*, unsigned char)>(kRestart)(configPath, disableMemoryLimit);
}

char* SingboxNativeLibrary::startCommandClient(int command, long long port)
{
    return resolve<char* (*)(int, long long)>(kStartCommandClient)(command, port);
}

char* SingboxNativeLibrary::stopCommandClient(int command)
{
    return resolve<char* (*)(int)>(kStopCommandClient)(command);
}

char* SingboxNativeLibrary::urlTest(char* groupTag)
{
    return resolve<char* (*)(char*)>(kUrlTest)(groupTag);
}

std::shared_ptr<SingboxNativeLibrary> SingboxBindings::table()
{
    std::lock_guard lock(m_mutex);
    if (!m_table) {
        logging::Logger::named("FFISingboxService").debug("singbox native libs path: \"" + m_path + "\"");
        // Only a successful open is kept, so a library put in place later is found next time.
        m_table = SingboxNativeLibrary::open(m_path);
    }
    return m_table;
}

} // namespace tavrel::engine
