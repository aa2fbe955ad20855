#include "environment.h"

namespace tavrel {

const di::Provider<Environment> environmentProvider("environmentProvider", [](di::Ref&) -> Environment {
    throw di::ProviderError("override environmentProvider");
});

} // namespace tavrel
