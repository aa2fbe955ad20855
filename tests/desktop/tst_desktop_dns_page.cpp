#include <QTest>
#include <cmath>

#include "app/core/i18n/translations.h"
#include "base/platform/preference_storage.h"
#include "app/core/preferences/locale_preferences.h"
#include "app/core/preferences/theme_preferences.h"
#include "base/preferences/preference_store.h"
#include "app/core/vpn/desktop/windows_dns_settings.h"
#include "app/core/widgets/action_gate.h"
#include "tests/fixtures/fakes.h"
#include "tests/support/fake_clock.h"
#include "tests/shell/qml_fixture.h"
#include "tests/support/await.h"
#include "tests/support/contrast.h"
#include "tests/support/qml_items.h"

using namespace tavrel;

namespace {

QString zh(const char* key)
{
    return buildTranslations(AppLocale::zh)->text(QString::fromLatin1(key));
}

struct DnsPage {
    // Each scripted click is a gesture of its own: the clock moves past the gesture between two.
    FakeClock clock;
    std::shared_ptr<test::RecordingStore> store = std::make_shared<test::RecordingStore>();
    std::unique_ptr<di::Container> c;
    std::unique_ptr<test::QmlFixture> qml;
    QQuickItem* page = nullptr;

    explicit DnsPage(AppThemeMode theme = AppThemeMode::light)
    {
        c = std::make_unique<di::Container>(std::vector<di::Override>{
            preferenceStorageProvider.overrideWithValue(store),
            clockProvider.overrideWithValue(static_cast<Clock*>(&clock)),
            localePreferencesProvider.overrideWith(
                [](di::Ref&) { return std::make_shared<LocalePreferences>(AppLocale::zh); }),
            themePreferencesProvider.overrideWith(
                [theme](di::Ref& ref) { return std::make_shared<ThemePreferences>(theme, &ref.container()); }),
        });
        test::await(c->future(sharedPreferencesProvider));
        qml = std::make_unique<test::QmlFixture>(*c);
        page = qml->load(QStringLiteral("qrc:/Tavrel/App/WindowsDnsSettingsPage.qml"));
    }

    // The page's dialogs lie on the window's overlay, outside the page's own items.
    QQuickItem* item(const QString& name) { return test::findNamed(qml->window().contentItem(), name); }
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        QVERIFY2(target, qPrintable("no item " + name));
        QVERIFY2(target->isEnabled(), qPrintable(name + " is disabled"));
        clock.advance(Millis(widgets::gestureIntervalMs()));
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
    // A closed dialog's layer leaves the overlay, its field with it.
    bool addDialogOpen()
    {
        QQuickItem* field = item("dns-address");
        return field && field->isVisible();
    }
};

/// The WCAG contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
}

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
        // What the engine cannot use reads as a name that is no address: the same red hint.
        QTest::newRow("not a host") << true << "bad host!"
                                    << "settings.dns.invalidAddress";
        QTest::newRow("octet above 255") << true << "999.1.1.1"
                                         << "settings.dns.invalidAddress";
        QTest::newRow("octets above 255 in udp") << false << "udp://300.300.300.300"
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

    // The page's smaller faults, each as the user met it.
    void pageFaultsAsMet_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("back is a real button") << "back";
        QTest::newRow("a local server by name") << "name";
        QTest::newRow("IPv6 stored bare like IPv4") << "ipv6";
        QTest::newRow("one entry edited") << "edit";
        QTest::newRow("one entry removed") << "remove";
        QTest::newRow("dialogs readable in the dark") << "dark";
    }
    void pageFaultsAsMet()
    {
        QFETCH(QString, fault);
        test::WarningCapture warnings;
        DnsPage p(fault == "dark" ? AppThemeMode::dark : AppThemeMode::light);
        const auto settings = [&] { return p.c->read(vpn::windowsDnsSettingsProvider); };
        if (fault == "back") {
            // The settings page's own bar: a 32-pixel back button, not a glyph of a few pixels.
            QQuickItem* bar = p.item("dns-title-bar");
            QVERIFY(bar && bar->isVisible());
            QQuickItem* back = bar->childItems().value(0);
            QVERIFY(back && back->metaObject()->indexOfSignal("tapped()") >= 0);
            QVERIFY(back->width() >= 32 && back->height() >= 32);
            QVERIFY(p.item("dns-reset")->isVisible());
        } else if (fault == "name") {
            p.add(true, "dns.google");
            QTRY_VERIFY(p.checked("local-dns.google"));
            QCOMPARE(settings().customLocal(), QStringList{"dns.google"});
            QVERIFY(vpn::windowsDnsNeedsBootstrap(settings().local()));
        } else if (fault == "ipv6") {
            p.add(false, "2001:4860:4860::8844");
            QTRY_VERIFY(p.checked("remote-2001:4860:4860::8844"));
            p.add(true, "223.6.6.6");
            QTRY_VERIFY(p.checked("local-223.6.6.6"));
            const QString stored = p.store->get(vpn::kWindowsDnsSettingsKey)->toString();
            QVERIFY2(stored.contains("\"customRemote\":[\"2001:4860:4860::8844\"]"), qPrintable(stored));
            QVERIFY(stored.contains("\"customLocal\":[\"223.6.6.6\"]"));
        } else if (fault == "edit") {
            p.add(true, "223.6.6.6");
            QTRY_VERIFY(p.checked("local-223.6.6.6"));
            p.add(true, "9.9.9.9");
            QTRY_VERIFY(p.checked("local-9.9.9.9"));
            QVERIFY(!p.item("dns-edit-local-1.1.1.1") || !p.item("dns-edit-local-1.1.1.1")->isVisible());
            p.click("dns-edit-local-223.6.6.6");
            QVERIFY(p.addDialogOpen());
            QCOMPARE(p.item("dns-address")->property("text").toString(), QStringLiteral("223.6.6.6"));
            p.item("dns-address")->setProperty("text", "9.9.9.9");
            p.click("dns-confirm-add");
            QTRY_COMPARE(p.addError(), zh("settings.dns.duplicate"));
            p.item("dns-address")->setProperty("text", "149.112.112.112");
            p.click("dns-confirm-add");
            QTRY_VERIFY(!p.addDialogOpen());
            QVERIFY(p.item("local-149.112.112.112") && !p.item("local-223.6.6.6"));
            QVERIFY(p.checked("local-9.9.9.9"));
            QCOMPARE(settings().customLocal(), (QStringList{"149.112.112.112", "9.9.9.9"}));
            QCOMPARE(p.status(), zh("settings.dns.saved"));
        } else if (fault == "remove") {
            p.add(false, "tls://dns.example.com");
            QTRY_VERIFY(p.checked("remote-tls://dns.example.com"));
            p.click("dns-remove-remote-tls://dns.example.com");
            QTRY_VERIFY(!p.item("remote-tls://dns.example.com"));
            QVERIFY(p.checked("remote-udp://8.8.4.4"));
            QCOMPARE(settings(), vpn::WindowsDnsSettings());
            QCOMPARE(p.status(), zh("settings.dns.saved"));
        } else if (fault == "dark") {
            // Both dialogs stand out from the black dimming, and their titles from them.
            p.click("dns-add-local");
            QQuickItem* add = p.item("dns-add-card");
            QVERIFY(add && add->isVisible());
            const QColor addFill = add->property("color").value<QColor>();
            QVERIFY2(contrast(addFill, Qt::black) >= 1.3, qPrintable(addFill.name()));
            QVERIFY(contrast(addFill,
                             test::findText(p.qml->window().contentItem(), zh("settings.dns.addLocal"))
                                 ->property("color")
                                 .value<QColor>())
                    >= 4.5);
            p.click("dns-reset");
            QQuickItem* reset = p.item("dns-reset-card");
            QVERIFY(reset && reset->isVisible());
            QVERIFY(contrast(reset->property("color").value<QColor>(), Qt::black) >= 1.3);
        }
        QVERIFY2(warnings.messages.isEmpty(), qPrintable(warnings.messages.join('\n')));
    }

    // An address is shown whole wherever the row has room for it, also beside the edit and
    // remove buttons of the user's own entries.
    void addressesAreShownWholeWhenThereIsRoom()
    {
        DnsPage p;
        p.add(false, "2001:4860:4860::8888");
        QTRY_VERIFY(p.checked("remote-2001:4860:4860::8888"));
        p.add(true, "tls://dns.example.com");
        QTRY_VERIFY(p.checked("local-tls://dns.example.com"));
        const QStringList addresses = p.c->read(vpn::windowsDnsSettingsProvider).choices(true)
            + p.c->read(vpn::windowsDnsSettingsProvider).choices(false);
        const auto texts = test::findItems(p.page, [&](QQuickItem* i) {
            return i->inherits("QQuickText") && i->isVisible() && addresses.contains(i->property("text").toString());
        });
        QCOMPARE(texts.size(), addresses.size());
        for (QQuickItem* text : texts)
            QVERIFY2(!text->property("truncated").toBool(), qPrintable(text->property("text").toString() + " is cut"));
    }

    // In the dark theme the page, its radio discs and the dialog's field take the dark palette:
    // the page is the dark theme's own page surface (black in the black theme, as every other
    // page), with no white discs or field.
    void darkPageUsesTheDarkPalette()
    {
        DnsPage p(AppThemeMode::dark);
        QQuickWindow& window = p.qml->window();
        const auto seen = [&](QQuickItem* item, QPointF at) {
            const QImage shot = window.grabWindow();
            const QPointF scene = item->mapToScene(at) * shot.devicePixelRatio();
            return shot.pixelColor(scene.toPoint());
        };
        const QColor page = seen(p.page, QPointF(p.page->width() / 2, p.page->height() - 4));
        QVERIFY2(test::relativeLuminance(page) < 0.1, qPrintable(page.name()));

        auto* disc = p.item("local-1.1.1.1")->property("indicator").value<QQuickItem*>();
        QVERIFY(disc && !p.checked("local-1.1.1.1"));
        const QColor inside = seen(disc, QPointF(disc->width() / 2, disc->height() / 2));
        QVERIFY2(test::relativeLuminance(inside) < 0.1, qPrintable(inside.name()));

        p.click("dns-add-local");
        QQuickItem* field = p.item("dns-address");
        QVERIFY(field && field->isVisible());
        const QColor fill = seen(field, QPointF(field->width() - 6, field->height() / 2));
        QVERIFY2(test::relativeLuminance(fill) < 0.1, qPrintable(fill.name()));
        QVERIFY(test::contrastRatio(field->property("color").value<QColor>(), fill) >= 4.5);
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
