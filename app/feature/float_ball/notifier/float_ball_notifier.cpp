#include "float_ball_notifier.h"

#include <QPointer>

#include "base/async/async_value.h"
#include "base/async/latch.h"

namespace tavrel::float_ball {

FloatBallNotifier::FloatBallNotifier(std::shared_ptr<FloatBallRepository> repository)
    : di::Notifier<FloatBallState>(FloatBallInitial{}), m_repository(std::move(repository))
{ }

QCoro::Task<> FloatBallNotifier::load()
{
    QPointer<FloatBallNotifier> self(this);
    const auto repository = m_repository;
    setState(FloatBallLoading{});
    FloatBallState next = FloatBallLoading{};
    try {
        const auto result = co_await repository->getFloatBall();
        if (result) next = FloatBallSuccess{*result};
        else next = FloatBallError{result.error()};
    } catch (...) {
        rethrowIfAbandoned();
        // The repository does not throw; should it ever, the ball stays hidden rather than loading forever.
        next = FloatBallError{
            FloatBallUnexpected{QString::fromStdString(describeError(std::current_exception())), std::nullopt}};
    }
    if (self) self->setState(std::move(next));
}

const di::NotifierProvider<FloatBallNotifier> floatBallNotifierProvider(
    "floatBallNotifierProvider",
    [](di::Ref& ref) {
        auto notifier = std::make_shared<FloatBallNotifier>(ref.read(floatBallRepositoryProvider));
        // Queued, not run inside the build: the first frame never shows the ball, and a
        // notifier released before the queue gets there never sends its request.
        FloatBallNotifier* raw = notifier.get();
        QMetaObject::invokeMethod(
            raw, [raw] { raw->load(); }, Qt::QueuedConnection);
        return notifier;
    },
    di::Lifetime::AutoDispose);

const di::NotifierProvider<FloatBallDismissed> floatBallDismissedProvider("floatBallDismissedProvider", [](di::Ref&) {
    return std::make_shared<FloatBallDismissed>();
});

} // namespace tavrel::float_ball
