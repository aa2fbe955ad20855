// Paths every client feature relies on: the host probe and an echo for the API client's tests.
#include "route.h"

namespace tavrel::backend {
namespace {

// The fail-over check and the connectivity gate only need a success envelope.
ApiResult ping(const ApiRequest&)
{
    return json(nullptr);
}

// Shows the client what the service received, so its tests can check method, query and body.
ApiResult echo(const ApiRequest& r)
{
    return json{
        {"method", r.method}, {"path", r.path}, {"query", r.query}, {"body", r.body}, {"userId", r.userId.value_or(0)}};
}

const RouteTable::Add routes{{
    {"GET", "/api/ping", Access::Open, ping},
    {"*", "/api/echo", Access::User, echo},
}};

} // namespace
} // namespace tavrel::backend
