#include "code_sender.h"

#include "app/core/toast/toast.h"
#include "base/async/async_value.h"
#include "base/async/latch.h"

namespace tavrel::auth {

widgets::ActionGate::Ticket CodeSender::click(const Clock& clock, const Check& check)
{
    auto ticket = m_gate.enter(clock);
    if (!ticket || !check) return ticket;
    if (const auto refusal = check()) {
        if (refusal->hint) Toast::info(refusal->text);
        else Toast::error(refusal->text);
        // Dropping the ticket ends the action; the gesture it began goes on.
        return {};
    }
    return ticket;
}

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
