#include "singbox_service.h"

namespace tavrel::engine {

namespace {
class FFISingboxService final : public SingboxService {
public:
    QCoro::Task<> init() override { co_return; }
};
} // namespace

const di::Provider<std::shared_ptr<SingboxService>> singboxServiceProvider(
    "singboxServiceProvider",
    [](di::Ref&) -> std::shared_ptr<SingboxService> { return std::make_shared<FFISingboxService>(); });

} // namespace tavrel::engine
