#include "float_ball_datasource.h"

namespace tavrel::float_ball {

namespace {

FloatBall recordOf(const api::Json& data)
{
    return FloatBall::fromJson(json::Reader(data, "data"));
}

} // namespace

QCoro::Task<api::Result<FloatBall>> FloatBallDatasource::getFloatBall()
{
    const auto client = m_client;
    api::RequestOptions options;
    options.showErrorToast = false;
    const std::function<FloatBall(const api::Json&)> map = recordOf;
    auto result = co_await client->request<FloatBall>(QStringLiteral("/api/float_ball"), api::Method::get,
                                                      std::move(options), map);
    if (!result) co_return std::unexpected(result.error());
    co_return result->value_or(FloatBall{});
}

FloatBallFailure FloatBallRepository::mapFailure(const api::ResponseFailure& failure)
{
    return failure.when([](const api::ApiFailure&) -> FloatBallFailure { return FloatBallUnexpected{}; },
                        [](const api::DioErrorFailure&) -> FloatBallFailure { return FloatBallNetwork{}; },
                        [](const api::UnexpectedFailure& u) -> FloatBallFailure {
                            return FloatBallUnexpected{u.error, u.stackTrace};
                        });
}

QCoro::Task<std::expected<FloatBall, FloatBallFailure>> FloatBallRepository::getFloatBall()
{
    const auto source = m_source;
    const auto result = co_await source->getFloatBall();
    if (!result) co_return std::unexpected(mapFailure(result.error()));
    co_return FloatBall(*result);
}

const di::Provider<std::shared_ptr<FloatBallDatasource>>
    floatBallDatasourceProvider("floatBallDatasourceProvider", [](di::Ref& ref) {
        return std::make_shared<FloatBallDatasource>(ref.watch(api::httpClientProvider));
    });
const di::Provider<std::shared_ptr<FloatBallRepository>>
    floatBallRepositoryProvider("floatBallRepositoryProvider", [](di::Ref& ref) {
        return std::make_shared<FloatBallRepository>(ref.watch(floatBallDatasourceProvider));
    });

} // namespace tavrel::float_ball
