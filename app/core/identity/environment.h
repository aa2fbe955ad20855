#pragma once

namespace tavrel {

/// The build environment; start-up always sets `prod`.
enum class Environment { prod, dev };

inline const char* environmentName(Environment e)
{
    return e == Environment::prod ? "prod" : "dev";
}

} // namespace tavrel
