#pragma once

#include <expected>
#include <memory>

#include <qcoro/qcorotask.h>

#include "app/core/api/dio_http_client.h"
#include "app/core/api/response_model.h"
#include "base/di/container.h"
#include "app/feature/float_ball/model/float_ball.h"

namespace tavrel::float_ball {

/// The one service call of the ball.
class FloatBallDatasource {
public:
    explicit FloatBallDatasource(std::shared_ptr<api::DioHttpClient> client) : m_client(std::move(client)) { }
    virtual ~FloatBallDatasource() = default;
    /// GET /api/float_ball without the client's error toast; no data gives the default record.
    virtual QCoro::Task<api::Result<FloatBall>> getFloatBall();

private:
    std::shared_ptr<api::DioHttpClient> m_client;
};

/// Turns the call's failures into the ball's own.
class FloatBallRepository {
public:
    explicit FloatBallRepository(std::shared_ptr<FloatBallDatasource> source) : m_source(std::move(source)) { }
    /// The record, or network() for a transport failure and unexpected(…) for anything else.
    QCoro::Task<std::expected<FloatBall, FloatBallFailure>> getFloatBall();

    /// A transport failure is network(); a refusal by the service is unexpected() without
    /// details (its message is not the ball's to show); anything else keeps its error.
    static FloatBallFailure mapFailure(const api::ResponseFailure& failure);

private:
    std::shared_ptr<FloatBallDatasource> m_source;
};

extern const di::Provider<std::shared_ptr<FloatBallDatasource>> floatBallDatasourceProvider;
extern const di::Provider<std::shared_ptr<FloatBallRepository>> floatBallRepositoryProvider;

} // namespace tavrel::float_ball
