#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <vector>

#include "base/di/container.h"
#include "base/time/clock.h"

namespace tavrel::face_b {

/// One copyable line of the drawer's header (the user id or the invitation code): a tap puts
/// the text on the clipboard and shows "已复制" for 2 s.
class CopyableTextController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The text as shown ("ID: 123" for the id line, the bare code for the invitation code).
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    /// The id line: the clipboard gets the text without its "ID: ".
    Q_PROPERTY(bool userId READ userId WRITE setUserId NOTIFY textChanged)
    /// True for 2 s after each tap.
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    /// "点击复制", or "已复制" while copied.
    Q_PROPERTY(QString hint READ hint NOTIFY copiedChanged)
public:
    explicit CopyableTextController(QObject* parent = nullptr) : QObject(parent) { }

    QString text() const { return m_text; }
    void setText(const QString& text);
    bool userId() const { return m_userId; }
    void setUserId(bool userId);
    bool copied() const { return m_copied; }
    QString hint() const { return m_copied ? QStringLiteral("已复制") : QStringLiteral("点击复制"); }
    /// What the clipboard gets.
    QString clipboardText() const;

    /// The user tapped the line. Every tap starts its own 2 s reset.
    Q_INVOKABLE void copy();

    /// Uses `container` instead of the QML engine's (tests without a page).
    void setContainer(di::Container* container) { m_container = container; }
    void classBegin() override { }
    void componentComplete() override;

signals:
    void textChanged();
    void copiedChanged();

private:
    void setCopied(bool copied);

    QPointer<di::Container> m_container;
    QString m_text;
    bool m_userId = false;
    bool m_copied = false;
    /// Destroyed with the view, which cancels the resets still due.
    std::vector<std::unique_ptr<TimerHandle>> m_resets;
};

} // namespace tavrel::face_b
