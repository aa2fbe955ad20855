#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "base/platform/preference_storage.h"
#include "base/preferences/preference_store.h"
#include "engine/preferences/engine_preferences.h"
#include "tests/support/await.h"
#include "tests/support/fake_folders.h"
#include "tests/support/log_capture.h"

using namespace tavrel;
using platform::FilePreferenceStore;

namespace {

QString filePath(const QTemporaryDir& dir)
{
    return dir.filePath(FilePreferenceStore::kFileName);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::shared_ptr<FilePreferenceStore> storeAt(const QString& folder)
{
    return std::make_shared<FilePreferenceStore>(std::make_shared<test::FakeApplicationFolders>(folder));
}

/// A store that can never be read, whatever is done to its file.
class BrokenStore final : public PreferenceStore {
public:
    std::optional<QVariant> get(const QString&) const override { return std::nullopt; }
    bool set(const QString&, const QVariant&) override { return false; }
    bool remove(const QString&) override { return false; }
    bool clear() override { return false; }
    QStringList keys() const override { return {}; }
    QCoro::Task<> open() override
    {
        ++opens;
        throw std::runtime_error("disk unreadable");
        co_return;
    }
    QCoro::Task<bool> setAsideUnreadable() override
    {
        ++setAsides;
        co_return false;
    }
    int opens = 0;
    int setAsides = 0;
};

} // namespace

class TestPreferenceStore : public QObject {
    Q_OBJECT
private slots:
    void valuesOfEveryKindSurviveReopening()
    {
        QTemporaryDir dir;
        {
            auto store = storeAt(dir.path());
            test::await(store->open());
            QVERIFY(store->set("text", QStringLiteral("héllo 中文")));
            QVERIFY(store->set("flag", true));
            QVERIFY(store->set("count", 42));
            QVERIFY(store->set("big", QVariant::fromValue(qint64(1) << 40)));
            QVERIFY(store->set("ratio", 2.0));
            QVERIFY(store->set("list", QStringList{"a", "b"}));
            QVERIFY(store->set("gone", QStringLiteral("x")));
            QVERIFY(store->remove("gone"));
            QVERIFY(!store->set("map", QVariantMap{{"k", 1}}));
        }
        auto again = storeAt(dir.path());
        test::await(again->open());
        QCOMPARE(again->keys(), (QStringList{"big", "count", "flag", "list", "ratio", "text"}));
        QCOMPARE(again->get("text")->toString(), QStringLiteral("héllo 中文"));
        QCOMPARE(again->get("flag")->typeId(), int(QMetaType::Bool));
        QCOMPARE(again->get("count")->toLongLong(), 42);
        QCOMPARE(again->get("count")->typeId(), int(QMetaType::LongLong));
        QCOMPARE(again->get("big")->toLongLong(), qint64(1) << 40);
        // A whole-number double stays a double, so a reader of int does not take it.
        QCOMPARE(again->get("ratio")->typeId(), int(QMetaType::Double));
        QCOMPARE(again->get("list")->toStringList(), (QStringList{"a", "b"}));
    }

    void onlyAChangeOfValueOrKindRewritesTheFile()
    {
        QTemporaryDir dir;
        auto store = storeAt(dir.path());
        test::await(store->open());
        QVERIFY(store->set("count", 2));
        QVERIFY(store->set("list", QStringList{"a"}));
        // Stands for a file written by nobody since: a rewrite would replace it.
        const QByteArray untouched = R"({"count":2,"list":["a"],"mark":true})";
        writeFile(filePath(dir), untouched);
        QVERIFY(store->set("count", 2));
        QVERIFY(store->set("count", QVariant::fromValue(qint64(2))));
        QVERIFY(store->set("list", QStringList{"a"}));
        QCOMPARE(readFile(filePath(dir)), untouched);

        // 2.0 equals 2 as a number, but is stored as another kind.
        QVERIFY(store->set("count", 2.0));
        auto again = storeAt(dir.path());
        test::await(again->open());
        QCOMPARE(again->get("count")->typeId(), int(QMetaType::Double));
        QVERIFY(!again->get("mark"));
    }

    void aMissingFileOrFolderOpensEmpty()
    {
        QTemporaryDir dir;
        auto store = storeAt(dir.filePath("not/yet/there"));
        test::await(store->open());
        QVERIFY(store->keys().isEmpty());
        QVERIFY(store->set("k", true));
        QVERIFY(QFile::exists(dir.filePath("not/yet/there/") + FilePreferenceStore::kFileName));
    }

    void writesBeforeOpeningAreRefused()
    {
        QTemporaryDir dir;
        writeFile(filePath(dir), R"({"user_id":"u1"})");
        auto store = storeAt(dir.path());
        QVERIFY(!store->set("k", true));
        QVERIFY(!store->clear());
        QCOMPARE(readFile(filePath(dir)), QByteArray(R"({"user_id":"u1"})"));
    }

    void aFailedSaveKeepsTheOldValue()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        auto store = storeAt(dir.filePath("file/support"));
        test::await(store->open());
        test::LogCapture logs;
        QStringList said;
        store->onFailedSave([&said](const QString& path) { said << path; });
        QVERIFY(!store->set("k", QStringLiteral("v")));
        QVERIFY(!store->get("k"));
        QVERIFY(logs.messages("preferences").contains("error saving preferences"));
        // Each failure is reported with the file named (the one telling the user says it once).
        QVERIFY(!store->set("k2", 2));
        QCOMPARE(said, (QStringList{store->filePath(), store->filePath()}));
    }

    void unreadableFilesAreSetAsideAndTheStoreStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"theme_mode\": \"dark\"");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
        QTest::newRow("a value of no stored kind") << QByteArray(R"({"a": {"b": 1}})");
        QTest::newRow("a list of non-texts") << QByteArray(R"({"a": [1]})");
        QTest::newRow("null value") << QByteArray(R"({"a": null})");
        QTest::newRow("an integer above the 64-bit range") << QByteArray(R"({"a": 18446744073709551615})");
    }
    void unreadableFilesAreSetAsideAndTheStoreStartsEmpty()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        writeFile(filePath(dir), content);
        // A copy set aside by an earlier start stays where it is.
        writeFile(filePath(dir) + ".corrupt", "an older copy");
        test::LogCapture logs;
        di::Container c({test::foldersAt(dir.path())});
        auto store = test::await(c.future(sharedPreferencesProvider));
        QVERIFY(store->keys().isEmpty());
        const QStringList lines = logs.messages("preferences");
        QCOMPARE(lines.first(), QStringLiteral("initializing preferences"));
        QVERIFY(lines.contains("error initializing preferences"));
        QVERIFY(lines.contains("unreadable preferences file kept as preferences.json.corrupt.1"));
        QVERIFY(lines.contains("preferences reset to their defaults; the signed-in account is signed out"));
        QVERIFY(!QFile::exists(filePath(dir)));
        QCOMPARE(readFile(filePath(dir) + ".corrupt"), QByteArray("an older copy"));
        QCOMPARE(readFile(filePath(dir) + ".corrupt.1"), content);
        QVERIFY(store->set("k", true));
        QCOMPARE(readFile(filePath(dir) + ".corrupt.1"), content);
    }

    void eachUnreadableFileIsKeptUnderItsOwnNameTheOldestDropped()
    {
        QTemporaryDir dir;
        for (int start = 1; start <= 4; ++start) {
            writeFile(filePath(dir), "broken start " + QByteArray::number(start));
            di::Container c({test::foldersAt(dir.path())});
            QVERIFY(test::await(c.future(sharedPreferencesProvider))->keys().isEmpty());
        }
        QVERIFY(!QFile::exists(filePath(dir) + ".corrupt.1"));
        for (int start = 2; start <= 4; ++start)
            QCOMPARE(readFile(filePath(dir) + ".corrupt." + QString::number(start)),
                     "broken start " + QByteArray::number(start));
    }

    void theFileAndItsFolderAreTheOwnersOnly()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("support/Tavrel");
        di::Container c({test::foldersAt(folder)});
        QVERIFY(test::await(c.future(sharedPreferencesProvider))->set("user_id", QStringLiteral("42")));
        constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(folder + "/" + FilePreferenceStore::kFileName) & others,
                 QFileDevice::Permissions());
    }

    void aValidFileOpensWithoutAnErrorLine()
    {
        QTemporaryDir dir;
        writeFile(filePath(dir), R"({"theme_mode": "dark", "preferences_version": 1})");
        test::LogCapture logs;
        di::Container c({test::foldersAt(dir.path())});
        auto store = test::await(c.future(sharedPreferencesProvider));
        QCOMPARE(store->get("theme_mode")->toString(), QStringLiteral("dark"));
        QVERIFY(!logs.messages("preferences").contains("error initializing preferences"));
        QVERIFY(!QFile::exists(filePath(dir) + ".corrupt"));
    }

    void aStoreThatNeverOpensFailsAfterOneRetry()
    {
        auto broken = std::make_shared<BrokenStore>();
        di::Container c({preferenceStorageProvider.overrideWithValue(broken)});
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(c.future(sharedPreferencesProvider)));
        QCOMPARE(broken->opens, 2);
        QCOMPARE(broken->setAsides, 1);
    }

    void bothPackagesShareOneStore()
    {
        QTemporaryDir dir;
        di::Container c({test::foldersAt(dir.path())});
        auto engineStore = test::await(c.future(engine::sharedPreferencesProvider));
        auto appStore = test::await(c.future(sharedPreferencesProvider));
        QCOMPARE(engineStore.get(), appStore.get());
        QVERIFY(engineStore->set("debug_mode", true));
        QCOMPARE(appStore->get("debug_mode")->toBool(), true);
    }
};

QTEST_MAIN(TestPreferenceStore)
#include "tst_preference_store.moc"
