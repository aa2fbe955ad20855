#include "attribution_service.h"

namespace tavrel {

const di::Provider<std::shared_ptr<AttributionService>> attributionServiceProvider(
    "attributionServiceProvider", [](di::Ref&) { return std::make_shared<AttributionService>(); });

} // namespace tavrel
