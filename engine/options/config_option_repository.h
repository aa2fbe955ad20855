#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/di/container.h"
#include "base/async/deferred_task.h"
#include "engine/options/singbox_config_option.h"

namespace tavrel::engine {

/// The only way producing the engine options fails.
struct ConfigOptionFailure {
    std::optional<std::string> error;
    std::optional<std::string> stackTrace;
    bool operator==(const ConfigOptionFailure&) const = default;
    /// "ConfigOptionFailure.unexpected(error: …, stackTrace: …)"
    std::string toString() const;
};

/// Hands out the engine options assembled from their preferences.
class ConfigOptionRepository {
public:
    virtual ~ConfigOptionRepository() = default;
    /// The current options; never raises: a failure to produce them is a ConfigOptionFailure.
    virtual DeferredTask<SingboxConfigOption, ConfigOptionFailure> getFullSingboxConfigOption() = 0;
};

/// Requires the preference store to be loaded; rebuilt when the store's provider changes.
extern const di::Provider<std::shared_ptr<ConfigOptionRepository>> configOptionRepositoryProvider;

} // namespace tavrel::engine
