#include "domain_check_notifier.h"

namespace tavrel {

const di::AsyncNotifierProvider<DomainCheckNotifier> domainCheckNotifierProvider(
    "domainCheckNotifierProvider", [](di::Ref&) { return std::make_shared<DomainCheckNotifier>(); });

} // namespace tavrel
