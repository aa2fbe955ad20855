#pragma once

#include <memory>

#include "app/core/di/container.h"

namespace tavrel {

/// Reports where installs come from; created once at start-up.
class AttributionService {
public:
    virtual ~AttributionService() = default;
};

extern const di::Provider<std::shared_ptr<AttributionService>> attributionServiceProvider;

} // namespace tavrel
