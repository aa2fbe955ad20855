#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/widgets/action_gate.h"
#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::feedback {

/// The kinds of chat line. The page's lines carry one as `kind`, which QML compares with
/// `SupportMessageTypes.System`, `.Assistant` and `.User`.
class SupportMessageTypes : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("only its values are used")
public:
    /// A centred caption, an assistant bubble, a user bubble.
    enum class Value { System, Assistant, User };
    Q_ENUM(Value)
};
using MessageType = SupportMessageTypes::Value;

/// One line of the support chat.
struct ChatMessage {
    MessageType type = MessageType::System;
    QString text;
    QStringList features;
    QStringList options;
    /// When it was written ("HH:mm" under user and reply bubbles); the introduction has none.
    std::optional<QDateTime> time;
    bool operator==(const ChatMessage&) const = default;
};

/// The chat's static introduction: the opening caption (the conversation's start, `openedAt`),
/// the greeting with the application's name ("VPN" while unknown), a sample question and the
/// answer with its features and quick options.
std::vector<ChatMessage> supportIntroduction(const QString& appName, const QDateTime& openedAt);

/// What the support chat decides. Every message goes to the service as feedback of the kind
/// "其他问题"; only once the service took it does it join the conversation, the field empty and
/// the courtesy reply follow two seconds later. A failed send shows an error toast and keeps
/// the text in the field. One message is sent at a time.
class SupportChatController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The conversation: maps of kind ("system", "assistant", "user"), text, features, options, time.
    Q_PROPERTY(QVariantList messages READ messages NOTIFY messagesChanged)
    /// Set while a reply is on its way (the typing dots).
    Q_PROPERTY(bool typing READ typing NOTIFY typingChanged)
    /// Set while a message is being sent to the service.
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
public:
    explicit SupportChatController(QObject* parent = nullptr) : QObject(parent) { }
    ~SupportChatController() override;

    QVariantList messages() const;
    bool typing() const { return m_typing; }
    bool sending() const { return m_sendGate.running(); }
    const std::vector<ChatMessage>& conversation() const { return m_messages; }

    /// Sends `text` (blank text is ignored, as is a send while one runs). `fromField`: the text
    /// is the input field's, which empties once the service took it (`fieldAccepted`).
    Q_INVOKABLE void sendMessage(const QString& text, bool fromField);

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container);
    void classBegin() override { }
    void componentComplete() override;

    /// The send as a task.
    QCoro::Task<> send(QString text, bool fromField);

signals:
    void messagesChanged();
    void typingChanged();
    void sendingChanged();
    /// The service took the field's text: the field empties.
    void fieldAccepted();
    /// A reply joined the conversation: the list scrolls to its end.
    void replied();

private:
    void attach();
    void setTyping(bool typing);
    QDateTime now() const;

    QPointer<di::Container> m_container;
    std::vector<ChatMessage> m_messages;
    bool m_typing = false;
    widgets::ActionGate m_sendGate{[this] { emit sendingChanged(); }};
    std::vector<std::unique_ptr<TimerHandle>> m_replies;
};

} // namespace tavrel::feedback
