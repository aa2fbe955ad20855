#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/api/done.h"
#include "app/core/api/response_model.h"
#include "app/core/widgets/action_gate.h"

namespace tavrel::auth {

/// "获取验证码" on every page that sends a verification code (sign-in, registration, password
/// recovery, the bind sheet): one code per click, none while one is being sent, and none for the
/// rest of the gesture of a click that was refused or whose send failed at once.
class CodeSender {
public:
    /// The request that sends a code to an account.
    using Send = std::function<QCoro::Task<api::Result<api::Done>>(QString account)>;
    /// The words after the failure's prefix.
    using Reason = std::function<QString(const api::ResponseFailure&)>;

    /// `sendingChanged` runs as a send starts and as it ends, while the sender lives.
    explicit CodeSender(std::function<void()> sendingChanged = {}) : m_gate(std::move(sendingChanged)) { }

    /// Why a click sends no code: the toast it shows.
    struct Refusal {
        QString text;
        /// A hint to fill the field in rather than an error.
        bool hint = false;
    };
    /// Checks what the page holds before a send: a refusal, or none when a code may go.
    using Check = std::function<std::optional<Refusal>()>;

    bool sending() const { return m_gate.running(); }
    /// A click on the button: the ticket of the send it may start, or none. `check` runs only
    /// for a click the gate lets through, so a refused account shows its toast once per gesture
    /// and the rest of that gesture (the second click of a double click) is refused in silence.
    widgets::ActionGate::Ticket click(const Clock& clock, const Check& check);

    /// Sends a code to `account` through `send`. `sent` runs for a code that went out, also once
    /// the page has gone (a countdown the account keeps); the toasts ("验证码已发送", or
    /// `failurePrefix` and the reason) only while `page` is there.
    static QCoro::Task<> send(widgets::ActionGate::Ticket ticket, QPointer<QObject> page, QString account, Send send,
                              std::function<void()> sent, QString failurePrefix, Reason reason);

private:
    widgets::ActionGate m_gate;
};

} // namespace tavrel::auth
