#pragma once

#include <QString>
#include <optional>

#include "app/core/di/container.h"

namespace tavrel::engine {

/// Profiles of proxy configurations; here it owns the `configs` folder.
class ProfileRepository {
public:
    virtual ~ProfileRepository() = default;
    virtual QCoro::Task<> init() = 0;
};

/// The identifier of the active profile, when there is one.
using ActiveProfileId = std::optional<QString>;

extern const di::FutureProvider<std::shared_ptr<ProfileRepository>> profileRepositoryProvider;
extern const di::FutureProvider<ActiveProfileId> activeProfileProvider;

} // namespace tavrel::engine
