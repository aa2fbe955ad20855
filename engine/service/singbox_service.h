#pragma once

#include <memory>

#include "app/core/di/container.h"

namespace tavrel::engine {

/// The proxy engine, driven through its library.
class SingboxService {
public:
    virtual ~SingboxService() = default;
    /// Prepares the status stream; called once by the package's start-up.
    virtual QCoro::Task<> init() = 0;
};

extern const di::Provider<std::shared_ptr<SingboxService>> singboxServiceProvider;

} // namespace tavrel::engine
