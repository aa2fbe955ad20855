#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "base/platform/data_protection.h"
#include "base/platform/preference_storage.h"
#include "app/core/session/auth_service.h"
#include "tests/fixtures/fakes.h"
#include "tests/support/await.h"
#include "tests/support/fake_folders.h"
#include "tests/support/log_capture.h"

using namespace tavrel;

namespace {

const QString kToken = QStringLiteral("eyJhbGciOi.tok-SECRET-7f3a9c2b11");
const QString kUserId = QStringLiteral("user-8842");

/// The permission bits of `path`.
unsigned fileMode(const QString& path)
{
    struct ::stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// A container over the preferences file in `folder`, with the store open.
std::unique_ptr<di::Container> session(const QString& folder, std::vector<di::Override> more = {})
{
    more.push_back(test::foldersAt(folder));
    auto c = std::make_unique<di::Container>(std::move(more));
    test::await(c->future(sharedPreferencesProvider));
    return c;
}

/// A container over a recording memory store.
std::unique_ptr<di::Container> memorySession(std::shared_ptr<test::RecordingStore> store,
                                             std::vector<di::Override> more = {})
{
    more.push_back(preferenceStorageProvider.overrideWithValue(store));
    auto c = std::make_unique<di::Container>(std::move(more));
    test::await(c->future(sharedPreferencesProvider));
    return c;
}

void signIn(di::Container& c, const QString& token, const QString& id)
{
    test::await(c.notifier(AuthService::accessToken)->update(token));
    test::await(c.notifier(AuthService::userId)->update(id));
}

class FailingProtection final : public platform::DataProtection {
public:
    QByteArray seal(const QByteArray&) override { throw std::runtime_error("protection unavailable"); }
    QByteArray unseal(const QByteArray&) override { throw std::runtime_error("protection unavailable"); }
};

UserInfo sampleUser()
{
    UserInfo u;
    u.uid = kUserId;
    u.tel = "13800138000";
    u.email = "someone@example.test";
    u.info = {VipInfo{100, "黄金会员", 1767225600, 0, 1, "2026-01-01"}};
    u.todayCheckinBonus = 3;
    return u;
}

} // namespace

class TestAuthService : public QObject {
    Q_OBJECT
private slots:
    void theTokenIsSealedInTheFileAndReadBack()
    {
        QTemporaryDir dir;
        {
            auto c = session(dir.path());
            signIn(*c, kToken, kUserId);
            QVERIFY(c->read(authServiceProvider)->isLoggedIn());
        }
        const QByteArray file = readFile(dir.filePath(platform::FilePreferenceStore::kFileName));
        QVERIFY(file.contains("auth_token"));
        QVERIFY(!file.contains(kToken.toUtf8()));
        QVERIFY(!file.contains("tok-SECRET"));

        // The key lives beside the store, readable by its owner only.
        const QString keyFile = dir.filePath(platform::KeyFileDataProtection::kKeyFileName);
        QCOMPARE(fileMode(keyFile), 0600u);
        QCOMPARE(QFileInfo(keyFile).size(), 32);

        auto again = session(dir.path());
        QCOMPARE(again->read(authServiceProvider)->getToken(), std::optional<QString>(kToken));
        QCOMPARE(again->read(currentTokenProvider), kToken);
    }

    // A stored text that does not unseal is never sent as a token: the user is signed out, the
    // text is kept aside and the log says so (without the text).
    void aTokenThatDoesNotUnsealSignsOut_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("written in the clear") << QStringLiteral("plain-token-abc123");
        QTest::newRow("Base64, too short to be sealed") << QStringLiteral("cGxhaW4=");
        // 12 + 16 bytes and more, as a sealed value is, but under no key of this user.
        QTest::newRow("sealed under another key") << QString::fromLatin1(QByteArray(48, 'x').toBase64());
    }
    void aTokenThatDoesNotUnsealSignsOut()
    {
        QFETCH(QString, stored);
        QTemporaryDir dir;
        {
            auto c = session(dir.path());
            signIn(*c, kToken, kUserId); // a key file exists, as on a machine that signed in before
        }
        QFile f(dir.filePath(platform::FilePreferenceStore::kFileName));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"({"auth_token": "%1", "user_id": "user-8842"})").arg(stored).toUtf8());
        f.close();
        test::LogCapture logs;
        {
            auto c = session(dir.path());
            QCOMPARE(c->read(AuthService::accessToken), std::nullopt);
            QVERIFY(!c->read(loginStateProvider));
            QCOMPARE(c->read(currentTokenProvider), QString());
            const auto store = c->read(preferenceStorageProvider);
            QVERIFY(!store->get("auth_token"));
            QCOMPARE(store->get("auth_token_unreadable")->toStringList(), QStringList{stored});
        }
        QVERIFY(logs.messages("preferences")
                    .contains("stored auth_token could not be unsealed; signed out, kept as auth_token_unreadable"));
        QVERIFY(!logs.messages().join('\n').contains(stored));
        // Set aside once: the next start reads no token and says nothing more.
        test::LogCapture again;
        auto c = session(dir.path());
        QCOMPARE(c->read(AuthService::accessToken), std::nullopt);
        QVERIFY(again.messages("preferences").filter("could not be unsealed").isEmpty());
        QVERIFY(readFile(f.fileName()).contains(stored.toUtf8()));
    }

    void aTokenThatCannotBeSealedIsNotStoredAtAll()
    {
        auto store = std::make_shared<test::RecordingStore>();
        auto c = memorySession(
            store, {platform::dataProtectionProvider.overrideWithValue(std::make_shared<FailingProtection>())});
        test::LogCapture logs;
        test::await(c->notifier(AuthService::accessToken)->update(kToken));
        QVERIFY(!store->get("auth_token"));
        QCOMPARE(c->read(AuthService::accessToken), std::nullopt);
        QVERIFY(logs.messages().contains("error updating preference[auth_token]: protection unavailable"));
    }

    void anEmptyTokenIsStoredAsEmptyTextAndIsNotSignedIn()
    {
        auto store = std::make_shared<test::RecordingStore>();
        auto c = memorySession(store);
        signIn(*c, QString(), kUserId);
        QCOMPARE(store->get("auth_token")->toString(), QString());
        QVERIFY(!c->read(authServiceProvider)->isLoggedIn());
        QCOMPARE(c->read(currentTokenProvider), QString());
    }

    void logoutResetsTokenThenUserIdThenUserRecord()
    {
        auto store = std::make_shared<test::RecordingStore>();
        auto c = memorySession(store);
        signIn(*c, kToken, kUserId);
        auto auth = c->read(authServiceProvider);
        test::await(auth->saveUser(sampleUser()));
        QVector<bool> seen;
        auto sub = c->listen(
            loginStateProvider, [&](const bool& v) { seen << v; }, true);
        store->ops.clear();

        test::await(auth->logout());
        QCOMPARE(store->ops, (QStringList{"remove auth_token", "remove user_id", "remove user_info"}));
        QVERIFY(store->keys().isEmpty());
        QVERIFY(!auth->isLoggedIn());
        QCOMPARE(c->read(currentTokenProvider), QString());
        QCOMPARE(c->read(AuthService::localUserInfoProvider), std::nullopt);
        QCOMPARE(seen.first(), true);
        QCOMPARE(seen.last(), false);
    }

    void theTokenProvidersFollowSignInAndTokenChanges()
    {
        auto c = memorySession(std::make_shared<test::RecordingStore>());
        QString current = "unset";
        auto sub = c->listen(
            currentTokenProvider, [&](const QString& t) { current = t; }, true);
        QCOMPARE(current, QString());
        QCOMPARE(c->read(userTokenProvider), std::nullopt);

        signIn(*c, kToken, kUserId);
        QCOMPARE(current, kToken);
        // A second sign-in while signed in (guest to account) must reach the API client.
        test::await(c->notifier(AuthService::accessToken)->update(QStringLiteral("second-token-000111")));
        QCOMPARE(current, QStringLiteral("second-token-000111"));

        test::await(c->notifier(AuthService::accessToken)->reset());
        QCOMPARE(current, QString());
        QVERIFY(!c->read(loginStateProvider));
    }

    void theUserRecordIsKeptAsJsonText()
    {
        auto store = std::make_shared<test::RecordingStore>();
        store->set("user_info", QString());
        auto c = memorySession(store);
        auto auth = c->read(authServiceProvider);
        QCOMPARE(c->read(AuthService::localUserInfoProvider), std::nullopt);

        test::await(auth->saveUser(sampleUser()));
        QCOMPARE(c->read(AuthService::localUserInfoProvider), std::optional<UserInfo>(sampleUser()));
        const QString text = store->get("user_info")->toString();
        QVERIFY(text.startsWith(R"({"uid":"user-8842","invite_code":null,"tel":"13800138000")"));

        // Bad texts change nothing.
        for (const QString bad : {"not json", "[]", R"({"is_guest": "yes"})", R"({"info": [{"vip_group": "100"}]})"}) {
            test::await(auth->updateUserInfo(bad));
            QCOMPARE(c->read(AuthService::localUserInfoProvider), std::optional<UserInfo>(sampleUser()));
        }
        test::await(
            auth->updateUserInfo(R"({"uid": "u2", "tel": 13900000000, "today_checkin_bonus": 2.7, "is_guest": true})"));
        const auto stored = c->read(AuthService::localUserInfoProvider);
        QCOMPARE(stored->uid, std::optional<QString>("u2"));
        QCOMPARE(stored->tel, QStringLiteral("13900000000"));
        QCOMPARE(stored->todayCheckinBonus, 2);
        QVERIFY(stored->isGuest);
    }

    void appConstants_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("vip");
        for (int code : {40041, 40042, 40043, 40044, 40045}) QTest::addRow("%d", code) << code << true;
        for (int code : {40040, 40046, 0, 3}) QTest::addRow("%d", code) << code << false;
    }
    void appConstants()
    {
        QFETCH(int, code);
        QFETCH(bool, vip);
        QCOMPARE(AppConstants::isVipPermissionError(code), vip);
        QCOMPARE(AppConstants::membershipNameForGroup(50), QStringLiteral("青铜会员"));
        QCOMPARE(AppConstants::membershipNameForGroup(100), QStringLiteral("黄金会员"));
        QCOMPARE(AppConstants::membershipNameForGroup(200), QStringLiteral("铂金会员"));
        QCOMPARE(AppConstants::membershipNameForGroup(75), QStringLiteral("会员"));
    }

    void noLogLineHoldsATokenOrAPreferenceValue()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(platform::FilePreferenceStore::kFileName));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{\"user_id\": 8842, \"user_info\": \"[broken-user-json\"}");
        f.close();
        test::LogCapture logs;
        {
            auto c = session(dir.path());
            auto auth = c->read(authServiceProvider);
            auth->isLoggedIn();
            c->read(AuthService::localUserInfoProvider);
            signIn(*c, kToken, kUserId);
            test::await(auth->saveUser(sampleUser()));
            test::await(PreferencesEntry<QVariant>(c->read(sharedPreferencesProvider).valueOrNull().value(), "m", {})
                            .write(QVariantMap{{"secret", kToken}}));
            test::await(auth->logout());
        }
        auto again = session(dir.path());
        again->read(currentTokenProvider);
        QVERIFY(logs.records().size() > 10);
        for (const auto& r : logs.records()) {
            const QString all = QString::fromStdString(r.message + r.error.value_or("") + r.stackTrace.value_or(""));
            for (const QString secret : {kToken, QStringLiteral("tok-SECRET"), kUserId, QStringLiteral("8842"),
                                         QStringLiteral("13800138000"), QStringLiteral("broken-user-json")})
                QVERIFY2(!all.contains(secret), qPrintable(all));
        }
    }

    void maskTokenShowsNoMoreThanItsEnds()
    {
        QCOMPARE(AuthService::maskToken(std::nullopt), QStringLiteral("<none>"));
        QCOMPARE(AuthService::maskToken(QStringLiteral("short")), QStringLiteral("***"));
        QCOMPARE(AuthService::maskToken(kToken), QStringLiteral("eyJ***b11"));
    }
};

QTEST_MAIN(TestAuthService)
#include "tst_auth_service.moc"
