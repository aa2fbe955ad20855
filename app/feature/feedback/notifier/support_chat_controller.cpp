#include "support_chat_controller.h"

#include <QVariantMap>

#include "app/core/identity/app_info.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/toast/toast.h"
#include "app/feature/feedback/data/feedback_datasource.h"
#include "base/time/container_clock.h"

namespace tavrel::feedback {

namespace {
constexpr Millis kReplyDelay{2000};
} // namespace

std::vector<ChatMessage> supportIntroduction(const QString& appName, const QDateTime& openedAt)
{
    const QString name = appName.isEmpty() ? QStringLiteral("VPN") : appName;
    return {
        ChatMessage{MessageType::System, openedAt.toString(QStringLiteral("yyyy年M月d日 HH:mm")), {}, {}, {}},
        ChatMessage{MessageType::Assistant,
                    QStringLiteral("您好！我是") + name + QStringLiteral("智能客服助手。请问有什么可以帮您？"),
                    {},
                    {},
                    {}},
        ChatMessage{MessageType::User, QStringLiteral("我想咨询一下SVIP套餐的详细信息"), {}, {}, {}},
        ChatMessage{MessageType::Assistant,
                    QStringLiteral("SVIP套餐是我们的至尊会员服务，主要特权包括："),
                    {QStringLiteral("全球30+优质节点"), QStringLiteral("不限设备数量"), QStringLiteral("独享带宽通道"),
                     QStringLiteral("专属客服支持")},
                    {QStringLiteral("月度套餐"), QStringLiteral("季度套餐"), QStringLiteral("年度套餐")},
                    {}},
    };
}

SupportChatController::~SupportChatController() = default;

QVariantList SupportChatController::messages() const
{
    QVariantList out;
    for (const ChatMessage& m : m_messages)
        out.append(
            QVariantMap{{QStringLiteral("kind"), int(m.type)},
                        {QStringLiteral("text"), m.text},
                        {QStringLiteral("features"), m.features},
                        {QStringLiteral("options"), m.options},
                        {QStringLiteral("time"), m.time ? m.time->toString(QStringLiteral("HH:mm")) : QString()}});
    return out;
}

void SupportChatController::setContainer(di::Container* container)
{
    m_container = container;
    attach();
}

void SupportChatController::componentComplete()
{
    if (!m_container) m_container = qml::containerOf(this);
    attach();
}

QDateTime SupportChatController::now() const
{
    return QDateTime::fromMSecsSinceEpoch(clockOf(m_container).epochMs());
}

void SupportChatController::attach()
{
    QString appName;
    if (m_container) {
        if (const auto info = m_container->read(appInfoProvider).valueOrNull()) appName = info->name;
    }
    m_messages = supportIntroduction(appName, now());
    emit messagesChanged();
}

void SupportChatController::setTyping(bool typing)
{
    if (m_typing == typing) return;
    m_typing = typing;
    emit typingChanged();
}

void SupportChatController::sendMessage(const QString& text, bool fromField)
{
    send(text, fromField);
}

QCoro::Task<> SupportChatController::send(QString text, bool fromField)
{
    QPointer<SupportChatController> self(this);
    QPointer<di::Container> c = m_container;
    if (!c || text.trimmed().isEmpty()) co_return;
    auto ticket = m_sendGate.enter(clockOf(c));
    if (!ticket) co_return;
    auto repository = c->read(feedbackRepositoryProvider);
    const auto r = co_await repository->submitFeedback(text, FeedbackType::other);
    ticket.release();
    if (!self) co_return;
    if (!r) {
        Toast::error(QStringLiteral("发送失败，请稍后重试"));
        co_return;
    }
    self->m_messages.push_back(ChatMessage{MessageType::User, text, {}, {}, self->now()});
    emit self->messagesChanged();
    if (fromField) emit self->fieldAccepted();
    self->setTyping(true);
    // One timer per message taken; they go with the page.
    self->m_replies.push_back(clockOf(self->m_container).schedule(kReplyDelay, [self] {
        if (!self) return;
        self->setTyping(false);
        self->m_messages.push_back(ChatMessage{
            MessageType::Assistant, QStringLiteral("感谢您的咨询！我会为您详细解答这个问题。"), {}, {}, self->now()});
        emit self->messagesChanged();
        emit self->replied();
    }));
}

} // namespace tavrel::feedback
