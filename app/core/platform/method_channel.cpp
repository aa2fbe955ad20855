#include "method_channel.h"

#include <memory>

#include "base/async/latch.h"
#include "base/platform/clipboard.h"

namespace tavrel::platform {

vespral::BinaryMessenger* engineMessenger()
{
    auto* engine = vespral::Engine::instance();
    return engine ? engine->messenger() : nullptr;
}

QCoro::Task<vespral::MethodReply> callChannel(QPointer<vespral::BinaryMessenger> messenger, QString channel,
                                              QString method, QVariant arguments)
{
    if (!messenger) co_return vespral::MethodReply::notImplemented();
    auto latch = std::make_shared<Latch>();
    auto reply = std::make_shared<vespral::MethodReply>();
    messenger->invokeMethod(channel, method, arguments, [latch, reply](vespral::MethodReply r) {
        *reply = std::move(r);
        latch->fire();
    });
    co_await latch->wait();
    co_return vespral::MethodReply(*reply);
}

QCoro::Task<QVariant> callChannelOrThrow(QPointer<vespral::BinaryMessenger> messenger, QString channel, QString method,
                                         QVariant arguments)
{
    const vespral::MethodReply reply = co_await callChannel(messenger, channel, method, std::move(arguments));
    switch (reply.kind) {
    case vespral::MethodReply::Kind::Success: co_return QVariant(reply.value);
    case vespral::MethodReply::Kind::Error:
        throw PlatformError(reply.errorCode, channel + "." + method + ": " + reply.errorMessage);
    case vespral::MethodReply::Kind::NotImplemented:
        throw PlatformError(QStringLiteral("notImplemented"), channel + "." + method + " is not implemented");
    }
    co_return QVariant();
}

} // namespace tavrel::platform
