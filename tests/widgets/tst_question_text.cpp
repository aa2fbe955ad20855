// The questions of the application (every yes/no question the code asks, listed from the
// sources) as the window draws them: the body's lines lie at the line height of its text style,
// a multiple of the font's size; a line ends where the text allows, never inside a clause that
// could have gone whole to the next line; and no line opens a gap wider than a character between
// two of its characters. Measured on the rendered window's pixels.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextLayout>

#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "app/core/theme/interface_fonts.h"
#include "app/core/widgets/brand_dialogs.h"
#include "app/feature/account/model/my_account_page_rules.h"
#include "base/preferences/preference_store.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/rendered_contrast.h"

using namespace tavrel;

namespace {

/// The body's line height as a multiple of its size: the small body style the brand dialog gives
/// its message.
constexpr double kBodyHeight = 1.65;

/// A question as the code asks it.
struct Question {
    QString where, title, message;
};

/// The arguments of the call whose "(" is at `open` in `text`, split at the commas outside any
/// bracket or string, each trimmed.
QStringList callArguments(const QString& text, qsizetype open)
{
    QStringList out;
    QString current;
    int depth = 0;
    QChar quote;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            current += c;
            if (c == u'\\' && i + 1 < text.size()) current += text[++i];
            else if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') quote = c;
        else if (c == u'(' || c == u'[' || c == u'{') ++depth;
        else if (c == u')' || c == u']' || c == u'}') {
            if (depth == 0) break;
            --depth;
        } else if (c == u',' && depth == 0) {
            out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty()) out << current.trimmed();
    return out;
}

/// The text of a literal argument (`QStringLiteral("…")` or `"…"`), or nothing for any other
/// expression.
std::optional<QString> literal(const QString& argument)
{
    static const QRegularExpression text(QStringLiteral("^(?:QStringLiteral\\()?\"([^\"]*)\"\\)?$"));
    const auto m = text.match(argument);
    return m.hasMatch() ? std::optional(m.captured(1)) : std::nullopt;
}

/// Messages the code builds, as a user with a long device name meets them.
std::optional<QString> builtMessage(const QString& expression)
{
    if (expression == QLatin1String("revokeDeviceQuestion(deviceName)"))
        return account::revokeDeviceQuestion(QStringLiteral("张三的 MacBook Pro 14 英寸"));
    return std::nullopt;
}

/// Every question the application's sources ask: the calls of showBrandConfirmDialog, of the
/// account pages' question function and of BrandDialogs.confirm in pages, with the title given
/// as a literal. A message the test cannot build fails the listing.
std::vector<Question> questionsFromCode(QStringList& unknown)
{
    static const QRegularExpression call(
        QStringLiteral("(?:showBrandConfirmDialog|\\bquestion|BrandDialogs\\.confirm)\\s*\\("));
    std::vector<Question> out;
    QDirIterator it(QStringLiteral(TAVREL_SOURCE_DIR "/app"), {QStringLiteral("*.cpp"), QStringLiteral("*.qml")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const auto found = m.next();
            const QStringList args = callArguments(text, found.capturedEnd() - 1);
            if (args.size() < 2) continue;
            const auto title = literal(args[0]);
            if (!title) continue; // a declaration, or a call passing its own arguments on
            const auto message = literal(args[1]) ? literal(args[1]) : builtMessage(args[1]);
            const QString where =
                QFileInfo(path).fileName() + u':' + QString::number(text.left(found.capturedStart()).count(u'\n') + 1);
            if (!message) unknown << where + QStringLiteral(": ") + args[1];
            else out.push_back({where, *title, *message});
        }
    }
    return out;
}

/// A run of rows (or columns) that hold ink: [first, last].
struct Run {
    int first, last;
};

/// The runs of `count` positions for which `inked` holds.
std::vector<Run> runs(int count, const std::function<bool(int)>& inked)
{
    std::vector<Run> out;
    for (int i = 0; i < count; ++i) {
        if (!inked(i)) continue;
        if (!out.empty() && out.back().last == i - 1) out.back().last = i;
        else out.push_back({i, i});
    }
    return out;
}

const char* kHost = R"(
import QtQuick
import Tavrel.App

Rectangle {
    color: Theme.pageBackground
    BrandDialogHost { anchors.fill: parent }
}
)";

} // namespace

class TestQuestionText : public QObject {
    Q_OBJECT

    std::unique_ptr<di::Container> container(AppThemeMode mode)
    {
        return std::make_unique<di::Container>(std::vector<di::Override>{
            themePreferencesProvider.overrideWith(
                [mode](di::Ref& ref) { return std::make_shared<ThemePreferences>(mode, &ref.container()); }),
            localePreferencesProvider.overrideWith(
                [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
            sharedPreferencesProvider.overrideWithFuture([](di::Ref) -> QCoro::Task<std::shared_ptr<PreferenceStore>> {
                co_return std::make_shared<MemoryPreferenceStore>();
            }),
        });
    }

private slots:
    void initTestCase() { QVERIFY(theme::installUiFonts()); }

    void questionBodiesAreSetAsText_data()
    {
        QTest::addColumn<AppThemeMode>("mode");
        QTest::newRow("light") << AppThemeMode::light;
        QTest::newRow("dark") << AppThemeMode::dark;
    }
    void questionBodiesAreSetAsText()
    {
        QFETCH(AppThemeMode, mode);
        QStringList unknown;
        const std::vector<Question> questions = questionsFromCode(unknown);
        QVERIFY2(unknown.isEmpty(), qPrintable("messages the test cannot build: " + unknown.join("; ")));
        QVERIFY2(!questions.empty(), "no question found in the sources");

        auto c = container(mode);
        test::QmlFixture qml(*c);
        QQmlComponent component(&qml.engine());
        component.setData(kHost, QUrl(QStringLiteral("qrc:/Tavrel/App/TestQuestionHost.qml")));
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        root->setParentItem(qml.window().contentItem());
        root->setSize(QSizeF(qml.window().width(), qml.window().height()));
        QVERIFY(QTest::qWaitForWindowExposed(&qml.window()));

        auto& dialogs = widgets::BrandDialogs::instance();
        QStringList findings;
        for (const Question& q : questions) {
            std::optional<widgets::ConfirmResult> answer;
            dialogs.ask(q.title, q.message, QStringLiteral("确定"), QStringLiteral("取消"),
                        [&](widgets::ConfirmResult a) { answer = a; });
            QQuickItem* body = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((body = test::findShownText(qml.window().contentItem(), q.message))
                                         && test::shownOpacity(body) > 0.99,
                                     10000);
            // The card has come to rest when two frames drawn apart are alike.
            QImage image = qml.window().grabWindow();
            QTRY_VERIFY_WITH_TIMEOUT(std::exchange(image, qml.window().grabWindow()) == image, 10000);

            const QRect box = test::imageBox(body, QRectF(0, 0, body->width(), body->height()), image);
            const QColor ground = test::outlineColour(image, box.adjusted(-2, -2, 2, 2));
            const auto distance = [&](int x, int y) {
                const QColor p = image.pixelColor(x, y);
                return std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green())
                    + std::abs(p.blue() - ground.blue());
            };
            // Ink: a pixel at least a third of the way from the ground to the text's full colour,
            // in every look alike.
            int full = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) full = std::max(full, distance(x, y));
            const auto inked = [&](int x, int y) { return distance(x, y) * 3 > full; };
            const std::vector<Run> lines = runs(box.height(), [&](int row) {
                for (int x = box.left(); x <= box.right(); ++x)
                    if (inked(x, box.top() + row)) return true;
                return false;
            });
            const double px = body->property("font").value<QFont>().pixelSize() * image.devicePixelRatio();
            const QString name = q.where + u' ' + q.title;
            if (lines.size() < 2) {
                findings << name + QStringLiteral(": %1 line(s) of ink, no line height to measure").arg(lines.size());
            } else {
                // From one line's band of ink to the next, by its top and its bottom: the glyphs
                // of a line of Han characters fill their em boxes alike.
                for (std::size_t i = 1; i < lines.size(); ++i) {
                    const double pitch =
                        (lines[i].last - lines[i - 1].last + lines[i].first - lines[i - 1].first) / 2.0;
                    if (std::abs(pitch - kBodyHeight * px) > 2)
                        findings << name
                                + QStringLiteral(": line %1 lies %2 px below the one before, not %3 (%4 px text)")
                                      .arg(i + 1)
                                      .arg(pitch)
                                      .arg(kBodyHeight * px, 0, 'f', 1)
                                      .arg(px);
                }
            }
            // Within each line, no gap wider than a character: the text breaks only where it may,
            // and is never spread over the line.
            for (std::size_t i = 0; i < lines.size(); ++i) {
                const std::vector<Run> ink = runs(box.width(), [&](int col) {
                    for (int y = lines[i].first; y <= lines[i].last; ++y)
                        if (inked(box.left() + col, box.top() + y)) return true;
                    return false;
                });
                for (std::size_t k = 1; k < ink.size(); ++k) {
                    const int gap = ink[k].first - ink[k - 1].last - 1;
                    if (gap > px)
                        findings << name
                                + QStringLiteral(": line %1 opens a gap of %2 px at x %3 (%4 px text)")
                                      .arg(i + 1)
                                      .arg(gap)
                                      .arg(ink[k - 1].last + 1)
                                      .arg(px);
                }
            }
            // Each line but the last ends where the text allows (after a clause's punctuation,
            // at a space), unless no such end lies on it: which characters a line holds is read
            // off its ink's right edge against the characters' advances in the body's font.
            const QFont font = body->property("font").value<QFont>();
            QTextLayout layout(q.message, font);
            layout.beginLayout();
            QTextLine single = layout.createLine();
            single.setNumColumns(q.message.size());
            layout.endLayout();
            const auto advance = [&](qsizetype from, qsizetype to) {
                return (single.cursorToX(int(to)) - single.cursorToX(int(from))) * image.devicePixelRatio();
            };
            qsizetype start = 0;
            for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
                int right = 0;
                for (int col = box.width() - 1; col >= 0 && !right; --col)
                    for (int y = lines[i].first; y <= lines[i].last && !right; ++y)
                        if (inked(box.left() + col, box.top() + y)) right = col + 1;
                qsizetype end = start + 1;
                while (end < q.message.size() && advance(start, end) < right - 1) ++end;
                bool ending = false;
                for (qsizetype at = start + 1; at <= end; ++at)
                    ending = ending || widgets::clauseBreakAt(q.message, at);
                if (ending && !widgets::clauseBreakAt(q.message, end))
                    findings << name
                            + QStringLiteral(": line %1 ends inside a clause, before \"%2\"")
                                  .arg(i + 1)
                                  .arg(q.message.mid(end));
                start = end;
                while (start < q.message.size() && q.message[start].isSpace()) ++start;
            }
            const QString dir = qEnvironmentVariable("TAVREL_SCREENSHOT_DIR");
            if (!dir.isEmpty()) image.copy(box).save(dir + QStringLiteral("/question-%1.png").arg(q.where));
            dialogs.answer(dialogs.current().value(QStringLiteral("id")).toInt(), {});
            QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!test::findShownText(qml.window().contentItem(), q.message), 10000);
        }
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join('\n')));
    }
};

QTEST_MAIN(TestQuestionText)
#include "tst_question_text.moc"
