#include <QTest>

#include "app/core/i18n/translations.h"
#include "base/platform/preference_storage.h"
#include "app/core/preferences/locale_preferences.h"
#include "base/preferences/preference_store.h"
#include "app/core/vpn/desktop/windows_dns_settings.h"
#include "tests/fixtures/fakes.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/await.h"

using namespace tavrel;

namespace {

QString zh(const char* key)
{
    return buildTranslations(AppLocale::zh)->text(QString::fromLatin1(key));
}

struct DnsPage {
    std::shared_ptr<test::RecordingStore> store = std::make_shared<test::RecordingStore>();
    std::unique_ptr<di::Container> c;
    std::unique_ptr<test::QmlFixture> qml;
    QQuickItem* page = nullptr;

    DnsPage()
    {
        c = std::make_unique<di::Container>(std::vector<di::Override>{
            preferenceStorageProvider.overrideWithValue(store),
            localePreferencesProvider.overrideWith(
                [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
        });
        test::await(c->future(sharedPreferencesProvider));
        qml = std::make_unique<test::QmlFixture>(*c);
        page = qml->load(QStringLiteral("qrc:/Tavrel/App/WindowsDnsSettingsPage.qml"));
    }

    QQuickItem* item(const QString& name) { return test::findNamed(page, name); }
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable("no item " + name));
        QVERIFY2(target->isEnabled(), qPrintable(name + " is disabled"));
        QMetaObject::invokeMethod(target, "clicked");
    }
    QString status() { return item("dns-status")->property("text").toString(); }
    QString addError()
    {
        QQuickItem* error = item("dns-add-error");
        return error && error->isVisible() ? error->property("text").toString() : QString();
    }
    bool checked(const QString& row) { return item(row) && item(row)->property("checked").toBool(); }
    /// Types `text` into the add dialog of one side and presses "添加".
    void add(bool local, const QString& text)
    {
        click(local ? "dns-add-local" : "dns-add-remote");
        item("dns-address")->setProperty("text", text);
        click("dns-confirm-add");
    }
    bool addDialogOpen() { return item("dns-address")->isVisible(); }
};

} // namespace

class TestDesktopDnsPage : public QObject {
    Q_OBJECT

private slots:
    void showsTheDefaultsWithoutWarnings()
    {
        test::WarningCapture warnings;
        DnsPage p;
        QVERIFY(p.page);
        QVERIFY(p.checked("local-8.8.4.4"));
        QVERIFY(p.checked("remote-udp://8.8.4.4"));
        QVERIFY(p.item("local-local") && p.item("remote-tls://8.8.8.8"));
        QVERIFY(test::findText(p.page, zh("settings.dns.mobileLocalDescription")));
        QVERIFY(test::findText(p.page, zh("settings.dns.title")));
        QCOMPARE(p.status(), zh("settings.dns.applyHint"));
        p.qml->screenshot("dns_page");
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    void addDialogKeepsRefusedAddresses_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("errorKey");
        QTest::newRow("remote duplicate of a preset") << false << "8.8.4.4"
                                                      << "settings.dns.duplicate";
        QTest::newRow("local preset with spaces") << true << "  1.1.1.1 "
                                                  << "settings.dns.duplicate";
        QTest::newRow("loopback") << true << "127.0.0.1"
                                  << "settings.dns.invalidAddress";
        QTest::newRow("local on the remote side") << false << "local"
                                                  << "settings.dns.invalidAddress";
    }

    void addDialogKeepsRefusedAddresses()
    {
        QFETCH(bool, local);
        QFETCH(QString, text);
        QFETCH(QString, errorKey);
        DnsPage p;
        p.add(local, text);
        QTRY_COMPARE(p.addError(), zh(errorKey.toLatin1().constData()));
        QVERIFY(p.addDialogOpen());
        QCOMPARE(p.item("dns-address")->property("text").toString(), text);
        QVERIFY(!p.store->get(vpn::kWindowsDnsSettingsKey));
        QCOMPARE(p.status(), zh("settings.dns.applyHint"));
    }

    void addedAddressIsListedLastAndChosen()
    {
        DnsPage p;
        p.add(false, "TLS://9.9.9.9:853");
        QTRY_VERIFY(!p.addDialogOpen());
        QVERIFY(p.checked("remote-tls://9.9.9.9"));
        QVERIFY(!p.checked("remote-udp://8.8.4.4"));
        QCOMPARE(p.status(), zh("settings.dns.saved"));
        const auto settings = p.c->read(vpn::windowsDnsSettingsProvider);
        QCOMPARE(settings.customRemote(), QStringList{"tls://9.9.9.9"});
        QCOMPARE(settings.choices(false).last(), QStringLiteral("tls://9.9.9.9"));
    }

    void choosingAndResetting()
    {
        DnsPage p;
        p.click("local-1.1.1.1");
        QTRY_VERIFY(p.checked("local-1.1.1.1"));
        QTRY_COMPARE(p.status(), zh("settings.dns.saved"));
        QVERIFY(test::findText(p.page, zh("settings.dns.localDescription")));
        p.add(true, "223.6.6.6");
        QTRY_VERIFY(p.checked("local-223.6.6.6"));

        const int writes = p.store->ops.size();
        p.click("local-223.6.6.6"); // already chosen: nothing is written
        QTest::qWait(20);
        QCOMPARE(p.store->ops.size(), writes);

        p.click("dns-reset");
        p.click("dns-confirm-reset");
        QTRY_VERIFY(p.checked("local-8.8.4.4"));
        QVERIFY(p.checked("remote-udp://8.8.4.4"));
        QVERIFY(!p.item("local-223.6.6.6"));
        QVERIFY(test::findText(p.page, zh("settings.dns.mobileLocalDescription")));
        QCOMPARE(p.c->read(vpn::windowsDnsSettingsProvider), vpn::WindowsDnsSettings());
    }

    void refusedWriteKeepsTheChoice()
    {
        DnsPage p;
        p.store->refuseWrites = true;
        p.click("remote-tls://1.1.1.1");
        QTRY_COMPARE(p.status(), zh("settings.dns.saveFailed"));
        QVERIFY(p.checked("remote-udp://8.8.4.4"));
        QVERIFY(!p.checked("remote-tls://1.1.1.1"));
        QVERIFY(p.item("dns-reset")->isEnabled());
    }
};

QTEST_MAIN(TestDesktopDnsPage)
#include "tst_desktop_dns_page.moc"
