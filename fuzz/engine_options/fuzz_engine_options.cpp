// The engine options as they are read from the stored preferences: the input is a
// preferences file; every option is decoded from it through its own entry (names, keys,
// ranges, the rule list, ports, the test interval), and the assembled record is turned into
// the JSON the engine receives and into its log text. A stored value that cannot be decoded
// falls back to its default; nothing may crash or overflow.
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

#include <qcoro/qcorotask.h>

#include "base/di/container.h"
#include "base/logging/logger.h"
#include "base/platform/preference_storage.h"
#include "base/preferences/preference_store.h"
#include "engine/options/config_option_repository.h"
#include "engine/options/config_options.h"
#include "engine/preferences/engine_preferences.h"

using namespace tavrel;

namespace {
class Silent final : public logging::LogPrinter {
public:
    void onLog(const logging::LogRecord&) override { }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    logging::LogRoot::instance().setPrinter(std::make_shared<Silent>(), logging::RootOptions{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto store = std::make_shared<MemoryPreferenceStore>();
    try {
        const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
        for (const auto& [key, value] : platform::parsePreferencesFile(bytes)) store->set(key, value);
    } catch (const std::exception&) {
        return 0;
    }
    di::Container container({preferenceStorageProvider.overrideWithValue(store)});
    auto opened = container.future(engine::sharedPreferencesProvider);
    QCoro::waitFor(opened);
    auto reading = container.read(engine::configOptionRepositoryProvider)->getFullSingboxConfigOption().run();
    const auto options = QCoro::waitFor(reading);
    if (!options) std::abort(); // every option has a default: reading the record cannot fail
    (void)options->toJson().dump();
    (void)options->toString();
    return 0;
}
