#include "app/core/widgets/brand_dialogs.h"

#include <QColor>
#include <QJSEngine>
#include <QTextLayout>

#include "base/async/latch.h"

namespace tavrel::widgets {

namespace {
QColor withOpacity(const QColor& c, double opacity)
{
    QColor out = c;
    out.setAlphaF(opacity);
    return out;
}
} // namespace

QVariantMap BrandDialogTokens::light()
{
    return {
        {"surface", QColor("#FFFFFF")},        {"surfaceMuted", QColor("#F8FAFC")},
        {"textPrimary", QColor("#111827")},    {"textSecondary", QColor("#667085")},
        {"border", QColor("#E5E7EB")},         {"iconMuted", QColor("#475467")},
        {"logoBackground", QColor("#EEF2F6")}, {"accent", QColor("#64748B")},
        {"primaryAction", QColor("#334155")},  {"danger", QColor("#DC2626")},
        {"dangerSoft", QColor("#FEF2F2")},     {"shadow", withOpacity(QColor("#0F172A"), 0.22)},
    };
}

QVariantMap BrandDialogTokens::dark()
{
    return {
        {"surface", QColor("#171F2F")},
        {"surfaceMuted", QColor("#20293A")},
        {"textPrimary", QColor("#F8FAFC")},
        {"textSecondary", QColor("#CBD5E1")},
        {"border", withOpacity(QColor("#CBD5E1"), 0.16)},
        {"iconMuted", QColor("#E2E8F0")},
        {"logoBackground", withOpacity(QColor("#E2E8F0"), 0.10)},
        {"accent", QColor("#CBD5E1")},
        {"primaryAction", QColor("#334155")},
        {"danger", QColor("#DC2626")},
        {"dangerSoft", withOpacity(QColor("#DC2626"), 0.14)},
        {"shadow", withOpacity(QColor("#000000"), 0.46)},
    };
}

BrandDialogs& BrandDialogs::instance()
{
    static BrandDialogs* dialogs = new BrandDialogs; // as long as the process
    return *dialogs;
}

BrandDialogs* BrandDialogs::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void BrandDialogs::ask(const QString& title, const QString& message, const QString& confirmText,
                       const QString& cancelText, std::function<void(ConfirmResult)> done)
{
    if (!m_host) {
        if (done) done(std::nullopt);
        return;
    }
    m_queue.append({m_nextId++, title, message, confirmText, cancelText, std::move(done)});
    if (m_queue.size() == 1) emit currentChanged();
}

void BrandDialogs::confirm(const QString& title, const QString& message, const QString& confirmText,
                           const QString& cancelText, const QJSValue& callback)
{
    ask(title, message, confirmText, cancelText, [callback](ConfirmResult result) mutable {
        if (!callback.isCallable()) return;
        callback.call({result ? QJSValue(*result) : QJSValue(QJSValue::UndefinedValue)});
    });
}

void BrandDialogs::answer(int id, const QVariant& result)
{
    if (m_queue.isEmpty() || m_queue.first().id != id) return;
    Question q = m_queue.takeFirst();
    ConfirmResult outcome;
    // Only real booleans count: anything else from the host is a dismissal, never a yes.
    if (result.typeId() == QMetaType::Bool) outcome = result.toBool();
    emit currentChanged();
    if (q.done) q.done(outcome);
}

void BrandDialogs::attachHost(QObject* host)
{
    m_host = host;
    if (!m_queue.isEmpty()) emit currentChanged();
}

void BrandDialogs::detachHost(QObject* host)
{
    if (m_host != host) return;
    m_host = nullptr;
    finishAll();
}

void BrandDialogs::finishAll()
{
    // The window that showed them is gone: every open question ends without an answer.
    const auto pending = std::exchange(m_queue, {});
    if (!pending.isEmpty()) emit currentChanged();
    for (const auto& q : pending)
        if (q.done) q.done(std::nullopt);
}

QVariantMap BrandDialogs::current() const
{
    if (m_queue.isEmpty()) return {};
    const Question& q = m_queue.first();
    return {{"id", q.id},
            {"title", q.title},
            {"message", q.message},
            {"confirmText", q.confirmText},
            {"cancelText", q.cancelText}};
}

int BrandDialogs::safeAction(const QVariantList& actions)
{
    const auto flag = [&](qsizetype i, const char* name) { return actions[i].toMap().value(name).toBool(); };
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (!flag(i, "isPrimary") && !flag(i, "isDestructive")) return int(i);
    for (qsizetype i = 0; i < actions.size(); ++i)
        if (!flag(i, "isDestructive")) return int(i);
    return actions.isEmpty() ? -1 : 0;
}

QCoro::Task<ConfirmResult> showBrandConfirmDialog(QString title, QString message, QString confirmText,
                                                  QString cancelText)
{
    auto result = std::make_shared<ConfirmResult>();
    auto latch = std::make_shared<Latch>();
    const auto done = [result, latch](ConfirmResult r) {
        *result = r;
        latch->fire();
    };
    BrandDialogs::instance().ask(title, message, confirmText, cancelText, done);
    co_await latch->wait();
    co_return ConfirmResult(*result);
}

bool clauseBreakAt(const QString& text, qsizetype at)
{
    if (at <= 0 || at >= text.size()) return true;
    static const QString kClauseEnds = QStringLiteral("，。？！；：、,.?!;:…");
    // A closing bracket or quote after the punctuation stays with it.
    static const QString kClosers = QStringLiteral("」』）》”’)]\"'");
    if (text[at].isSpace() || text[at - 1].isSpace()) return true;
    qsizetype before = at - 1;
    while (before > 0 && kClosers.contains(text[before])) --before;
    return kClauseEnds.contains(text[before]) && !kClosers.contains(text[at]) && !kClauseEnds.contains(text[at]);
}

QVariantList BrandDialogs::lineWidths(const QString& text, const QFont& font, qreal width)
{
    return clauseLineWidths(text, font, width);
}

QVariantList clauseLineWidths(const QString& text, const QFont& font, qreal width)
{
    QVariantList out;
    if (text.isEmpty() || width <= 0) return out;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        const int start = line.textStart();
        const int end = start + line.textLength();
        if (end >= text.size()) break;
        qreal given = width;
        if (!clauseBreakAt(text, end)) {
            // The last end of a clause on the line, when the line holds one.
            for (int at = end - 1; at > start; --at) {
                if (!clauseBreakAt(text, at)) continue;
                // Half a character's room past the clause's end: the line breaks there, not later.
                given = line.cursorToX(at) - line.cursorToX(start) + 0.5;
                line.setLineWidth(given);
                break;
            }
        }
        out << given;
    }
    layout.endLayout();
    return out;
}

} // namespace tavrel::widgets
