#pragma once

#include <QString>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace tavrel::engine {

extern "C" {
/// The message-posting interface handed to the engine library's `setupOnce`. The library
/// copies it and calls it from its own threads; the layout is part of the library's ABI.
struct LibcorePostingApi {
    int32_t version; // 1
    void* context;
    /// Queues one UTF-8 text for `port`; non-zero when queued, zero when the port is closed.
    int (*post)(void* context, long long port, const char* utf8, size_t length);
    /// Queues one message that is not a text (the client reports it as an error).
    int (*postNonText)(void* context, long long port);
};
}

/// The engine library could not be opened, or one of its exports is missing.
class NativeLibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The engine library's file inside the application's data folder: `libcore/` when the test
/// variable is present (whatever its value), else the folder itself.
QString nativeLibraryPath(const QString& dataFolder, bool testMode);
/// The same, with the test mode read from the process environment (`VESPRAL_TEST`).
QString nativeLibraryPath(const QString& dataFolder);
/// The folder of the loaded application library: the application's data folder.
QString applicationDataFolder();

/// The binding table of an opened engine library: each export is looked up by name at its
/// first call and kept. Calls go straight to the library; results are the library's own
/// strings, which the caller frees with free().
class SingboxNativeLibrary {
public:
    /// Opens the library at `path`; throws NativeLibraryError with the loader's text.
    static std::shared_ptr<SingboxNativeLibrary> open(const QString& path);
    ~SingboxNativeLibrary() = default; // never unloaded: library threads may outlive us

    void setupOnce(void* api);
    char* setup(char* baseDir, char* workingDir, char* tempDir, long long statusPort, unsigned char debug);
    char* changeConfigOptions(char* optionsJson);
    char* start(char* configPath, unsigned char disableMemoryLimit);
    char* stop();
    char* restart(char* configPath, unsigned char disableMemoryLimit);
    char* startCommandClient(int command, long long port);
    char* stopCommandClient(int command);
    char* urlTest(char* groupTag);

private:
    enum Export {
        kSetupOnce,
        kSetup,
        kChangeConfigOptions,
        kStart,
        kStop,
        kRestart,
        kStartCommandClient,
        kStopCommandClient,
        kUrlTest,
        kExportCount
    };
    explicit SingboxNativeLibrary(void* handle) : m_handle(handle) { }
    template <class Fn>
    Fn resolve(Export e);

    void* m_handle;
    std::array<std::atomic<void*>, kExportCount> m_symbols{};
};

/// Opens the library at its first use and keeps the table; when opening fails, the next use
/// tries again. Safe to use from any thread.
class SingboxBindings {
public:
    explicit SingboxBindings(QString path) : m_path(std::move(path)) { }
    /// The binding table, opening the library first when needed; throws NativeLibraryError.
    std::shared_ptr<SingboxNativeLibrary> table();
    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::mutex m_mutex;
    std::shared_ptr<SingboxNativeLibrary> m_table;
};

} // namespace tavrel::engine
