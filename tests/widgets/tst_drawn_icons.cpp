// Every icon the client draws comes from its own drawings: no page spells an icon as an emoji or
// symbol character (a fresh machine may have no font with it, and draws a box), and every drawing
// a page or a table names is in the resources.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "app/feature/network_tools/notifier/tools_hub.h"

using namespace tavrel;

namespace {

const QString kSources = QStringLiteral(TAVREL_SOURCE_DIR "/app");

/// Symbols and emoji: arrows, letter-like and technical signs, shapes, dingbats, the emoji
/// planes and the emoji variation selector. The client's Han font has none of them.
bool isSymbol(char32_t c)
{
    return (c >= 0x2039 && c <= 0x203A) || (c >= 0x2100 && c <= 0x2BFF) || (c >= 0x1F000 && c <= 0x1FAFF)
        || c == 0xFE0F;
}

QStringList files(const QStringList& patterns)
{
    QStringList out;
    QDirIterator it(kSources, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
}

} // namespace

class TestDrawnIcons : public QObject {
    Q_OBJECT

private slots:
    void noSymbolCharactersInPages()
    {
        const QStringList pages = files({QStringLiteral("*.qml")});
        QVERIFY(pages.size() > 50);
        QStringList found;
        for (const QString& path : pages) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            int number = 0;
            for (const QByteArray& raw : file.readAll().split('\n')) {
                ++number;
                const QString line = QString::fromUtf8(raw);
                if (line.trimmed().startsWith(u"//")) continue;
                for (const char32_t c : line.toUcs4())
                    if (isSymbol(c)) {
                        found << QStringLiteral("%1:%2: %3")
                                     .arg(path.mid(kSources.size() + 1))
                                     .arg(number)
                                     .arg(line.trimmed());
                        break;
                    }
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // Drawings named by pages, by the tables behind them, and by the tool buttons' `iconName`.
    void namedDrawingsExist()
    {
        static const QRegularExpression asset(QStringLiteral(R"(assets/icons/([a-z0-9-]+)\.svg)"));
        static const QRegularExpression iconName(QStringLiteral(R"re(iconName:\s*"([a-z0-9-]+)")re"));
        QStringList missing;
        int named = 0;
        for (const QString& path : files({QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QString text;
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.trimmed().startsWith("//")) text += QString::fromUtf8(line) + u'\n';
            for (const auto* pattern : {&asset, &iconName})
                for (auto it = pattern->globalMatch(text); it.hasNext();) {
                    const QString name = it.next().captured(1);
                    ++named;
                    if (!QFile::exists(QStringLiteral(":/assets/icons/%1.svg").arg(name)))
                        missing << path.mid(kSources.size() + 1) + QStringLiteral(": ") + name;
                }
        }
        QVERIFY(named > 50);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    }

    // The hub's cards: a drawing of ours, or short letters ("HTTP").
    void hubMarks()
    {
        for (const auto& card : tools::toolsHubCards()) {
            if (card.icon.endsWith(u".svg")) {
                QVERIFY2(QFile::exists(QStringLiteral(":/") + card.icon), qPrintable(card.icon));
                continue;
            }
            for (const QChar c : card.icon) QVERIFY2(c.isLetter() && c.unicode() < 0x80, qPrintable(card.title));
        }
    }
};

QTEST_GUILESS_MAIN(TestDrawnIcons)
#include "tst_drawn_icons.moc"
