#include "code_sender.h"

#include "app/core/toast/toast.h"
#include "base/async/async_value.h"
#include "base/async/latch.h"

namespace tavrel::auth {

QCoro::Task<> CodeSender::send(widgets::ActionGate::Ticket ticket, QPointer<QObject> page, QString account, Send send,
                               std::function<void()> sent, QString failurePrefix, Reason reason)
{
    try {
        const auto r = co_await send(account);
        // The button is free again before the page hears the outcome.
        ticket.release();
        if (r && sent) sent();
        if (!page) co_return;
        if (!r) {
            Toast::error(failurePrefix + reason(r.error()));
            co_return;
        }
        Toast::success(QStringLiteral("验证码已发送"));
    } catch (...) {
        rethrowIfAbandoned();
        if (page) Toast::error(failurePrefix + QString::fromStdString(describeError(std::current_exception())));
    }
}

} // namespace tavrel::auth
