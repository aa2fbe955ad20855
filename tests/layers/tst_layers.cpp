// The include rules of the layers: a file includes its own layer and the ones below it, and
// features use each other in one direction only, also through a third feature. A wrong-way
// include still links (core and features are one library), so only this check catches it.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>

namespace {

// Source files of a fixture tree: path relative to its root, and content.
using Files = QMap<QString, QString>;

// The layer a source path (relative to the root) belongs to; empty for what is not checked.
QString layerOf(const QString& path)
{
    static const QRegularExpression feature(QStringLiteral("^app/feature/([^/]+)/"));
    if (const auto m = feature.match(path); m.hasMatch()) return QStringLiteral("app/feature/") + m.captured(1);
    for (const char* layer : {"base/", "engine/", "app/core/", "host/embedding/"})
        if (path.startsWith(QLatin1String(layer))) return QString::fromLatin1(layer).chopped(1);
    return {};
}

bool isFeature(const QString& layer)
{
    return layer.startsWith(QLatin1String("app/feature/"));
}

// Which layers a layer may include; features among themselves are checked for cycles instead.
bool mayInclude(const QString& from, const QString& to)
{
    static const QMap<QString, QStringList> below{
        {QStringLiteral("base"), {QStringLiteral("base")}},
        {QStringLiteral("engine"), {QStringLiteral("base"), QStringLiteral("engine")}},
        {QStringLiteral("app/core"),
         {QStringLiteral("base"), QStringLiteral("engine"), QStringLiteral("app/core"), QStringLiteral("host/embedding")}},
    };
    if (isFeature(from))
        return isFeature(to) || below.value(QStringLiteral("app/core")).contains(to);
    return below.value(from).contains(to);
}

// Every break of the rules by the files under `root`'s folders `tops`: wrong-way includes
// ("file -> included") and feature cycles ("cycle: a -> b -> a").
QStringList layerViolations(const QString& root, const QStringList& tops = {"base", "engine", "app"})
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    const QDir rootDir(root);
    QStringList violations;
    QMap<QString, QSet<QString>> featureUses;
    for (const QString& top : tops) {
        QDirIterator it(rootDir.filePath(top), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = rootDir.relativeFilePath(it.next());
            const QString from = layerOf(file);
            if (from.isEmpty()) continue;
            QFile source(rootDir.filePath(file));
            if (!source.open(QIODevice::ReadOnly)) {
                violations << file + QStringLiteral(": cannot be read");
                continue;
            }
            const QString text = QString::fromUtf8(source.readAll());
            for (auto m = include.globalMatch(text); m.hasNext();) {
                QString included = m.next().captured(1);
                // A bare name is the including file's neighbour.
                const QString neighbour = QDir::cleanPath(QFileInfo(file).path() + u'/' + included);
                if (QFileInfo::exists(rootDir.filePath(neighbour))) included = neighbour;
                const QString to = layerOf(included);
                if (to.isEmpty() || to == from) continue;
                if (!mayInclude(from, to)) violations << file + QStringLiteral(" -> ") + included;
                else if (isFeature(from) && isFeature(to)) featureUses[from].insert(to);
            }
        }
    }
    // One report per cycle, named from its smallest feature so a cycle is found once.
    QSet<QString> reported;
    std::function<void(const QString&, QStringList&)> walk = [&](const QString& at, QStringList& path) {
        for (const QString& next : featureUses.value(at)) {
            if (next == path.first()) {
                if (*std::min_element(path.begin(), path.end()) != path.first()) continue;
                const QString cycle = (path + QStringList{next}).join(QStringLiteral(" -> "));
                if (!reported.contains(cycle)) violations << QStringLiteral("cycle: ") + cycle;
                reported.insert(cycle);
            } else if (!path.contains(next)) {
                path << next;
                walk(next, path);
                path.removeLast();
            }
        }
    };
    for (const QString& start : featureUses.keys()) {
        QStringList path{start};
        walk(start, path);
    }
    violations.sort();
    return violations;
}

} // namespace

class TestLayers : public QObject {
    Q_OBJECT
private slots:
    void violationsOfASmallTree_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("expected");
        const QString inc = QStringLiteral("#include \"%1\"\n");
        QTest::newRow("each layer includes those below it")
            << Files{{"engine/e.h", inc.arg("base/b.h")},
                     {"app/core/c.cpp", inc.arg("engine/e.h") + inc.arg("host/embedding/ui.h") + inc.arg("<QString>")},
                     {"app/feature/x/x.cpp", inc.arg("app/core/c.h") + inc.arg("x.h")},
                     {"app/feature/x/x.h", inc.arg("app/feature/y/y.h")}}
            << QStringList{};
        QTest::newRow("a lower layer includes a higher one")
            << Files{{"base/b.h", inc.arg("engine/e.h")},
                     {"engine/e.cpp", "  #  include \"app/core/c.h\"\n"},
                     {"app/core/vpn/v.h", inc.arg("app/feature/node/model/n.h")}}
            << QStringList{"app/core/vpn/v.h -> app/feature/node/model/n.h", "base/b.h -> engine/e.h",
                           "engine/e.cpp -> app/core/c.h"};
        QTest::newRow("a relative name is read from its file's folder")
            << Files{{"app/feature/x/data/x.h", ""}, {"app/core/api/x.h", ""},
                     {"app/core/api/c.cpp", inc.arg("x.h") + inc.arg("../../feature/x/data/x.h")}}
            << QStringList{"app/core/api/c.cpp -> app/feature/x/data/x.h"};
        QTest::newRow("two features include each other")
            << Files{{"app/feature/b/b.cpp", inc.arg("app/feature/a/a.h")},
                     {"app/feature/a/a.cpp", inc.arg("app/feature/b/b.h")}}
            << QStringList{"cycle: app/feature/a -> app/feature/b -> app/feature/a"};
        QTest::newRow("a cycle through a third feature")
            << Files{{"app/feature/x/x.cpp", inc.arg("app/feature/y/y.h")},
                     {"app/feature/y/y.cpp", inc.arg("app/feature/z/z.h")},
                     {"app/feature/z/z.cpp", inc.arg("app/feature/x/x.h")},
                     {"app/feature/w/w.cpp", inc.arg("app/feature/x/x.h")}}
            << QStringList{"cycle: app/feature/x -> app/feature/y -> app/feature/z -> app/feature/x"};
    }

    void violationsOfASmallTree()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, expected);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString path = root.filePath(it.key());
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(it.value().toUtf8());
        }
        QCOMPARE(layerViolations(root.path()), expected);
    }

    // The application's core and features.
    void applicationKeepsItsLayers()
    {
        const QStringList violations = layerViolations(QStringLiteral(TAVREL_SOURCE_ROOT), {QStringLiteral("app")});
        QVERIFY2(violations.isEmpty(), qPrintable(violations.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
