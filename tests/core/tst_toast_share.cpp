#include <QTest>
#include <QCoro/QCoroTimer>

#include "app/core/share/share_service.h"
#include "app/core/toast/toast.h"
#include "base/time/container_clock.h"
#include "tests/support/await.h"
#include "tests/support/log_capture.h"
#include "tests/support/toast_recorder.h"

using namespace tavrel;

namespace {

/// A clipboard that can fail, and a hook to run while the write is in progress.
struct FakeClipboard final : platform::Clipboard {
    QString text;
    bool fail = false;
    std::function<void()> during;
    /// The write ends only once the event loop has turned, as a clipboard held by another
    /// program's reply does.
    bool slow = false;
    QCoro::Task<> setText(QString t) override
    {
        if (during) during();
        if (slow) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (fail) throw platform::PlatformError("clipboard-busy", "the clipboard is held by another program");
        text = t;
        co_return;
    }
};

} // namespace

class TestToastShare : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_toasts.emplace();
        // The toast service is process-wide: it runs on the clock of the container handed to it.
        useClockOf(m_container);
        Toast::hide();
    }

    void messageToastsReplaceEachOtherAndCloseOnTime()
    {
        Toast::error("first");
        const int second = Toast::error("second");
        QCOMPARE(m_toasts->onScreen(), QStringList{"second"});
        QCOMPARE(m_toasts->onScreen(second).duration, std::optional<Millis>(Millis(3000)));
        m_clock.advance(Millis(2999));
        QCOMPARE(m_toasts->onScreen(), QStringList{"second"});
        m_clock.advance(Millis(1));
        QVERIFY(m_toasts->onScreen().isEmpty());
        QVERIFY(!ToastService::instance().currentMessage());

        const int ok = Toast::success("saved");
        QCOMPARE(m_toasts->onScreen(ok).duration, std::optional<Millis>(Millis(2000)));
        m_clock.advance(Millis(2000));
        QVERIFY(m_toasts->onScreen().isEmpty());
    }

    void loadingToastStaysUntilHidden()
    {
        Toast::loading(QStringLiteral("正在处理中..."));
        Toast::warning(QStringLiteral("请注意安全"));
        QCOMPARE(m_toasts->onScreen().size(), 2);
        m_clock.advance(Millis(60'000));
        QCOMPARE(m_toasts->onScreen(), QStringList{QStringLiteral("正在处理中...")});
        Toast::info("again");
        Toast::hide();
        QVERIFY(m_toasts->onScreen().isEmpty());
        QVERIFY(!ToastService::instance().currentLoading());

        // A new loading toast takes both current toasts down first.
        Toast::info("note");
        Toast::loading("a");
        QCOMPARE(m_toasts->onScreen(), QStringList{"a"});
    }

    void sharePayload_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("payload");
        QTest::newRow("blanks and no link") << "  join me \n"
                                            << ""
                                            << "join me";
        QTest::newRow("text already has the link") << "go https://t.example/x now"
                                                   << " https://t.example/x "
                                                   << "go https://t.example/x now";
        QTest::newRow("no text") << "   "
                                 << "https://t.example/x"
                                 << "https://t.example/x";
        QTest::newRow("both") << "join me"
                              << "https://t.example/x"
                              << "join me\nhttps://t.example/x";
    }
    void sharePayload()
    {
        QFETCH(QString, text);
        QFETCH(QString, link);
        QFETCH(QString, payload);
        QCOMPARE(buildSharePayload(text, link), payload);
    }

    void shareToFriendsCopiesAndTells()
    {
        auto clipboard = std::make_shared<FakeClipboard>();
        ShareService::setClipboard(clipboard);
        QObject screen;
        test::await(ShareService::shareToFriends(&screen, "join me", "https://t.example/x"));
        QCOMPARE(clipboard->text, QStringLiteral("join me\nhttps://t.example/x"));
        QCOMPARE(m_toasts->onScreen(), QStringList{QStringLiteral("分享内容已复制到剪贴板")});

        test::LogCapture log;
        clipboard->fail = true;
        test::await(ShareService::shareToFriends(&screen, "x", ""));
        QCOMPARE(m_toasts->onScreen(), QStringList{QStringLiteral("复制失败，请重试")});
        QCOMPARE(log.messages("app"),
                 QStringList{"[Share] clipboard failed: platform=windows type=PlatformException code=clipboard-busy "
                             "cause=platform-error"});

        // The screen closed while the text was being written: no toast at all.
        clipboard->fail = false;
        Toast::hide();
        auto closing = std::make_unique<QObject>();
        clipboard->during = [&closing] { closing.reset(); };
        test::await(ShareService::shareToFriends(closing.get(), "y", ""));
        QCOMPARE(clipboard->text, QStringLiteral("y"));
        QVERIFY(m_toasts->onScreen().isEmpty());
    }

    // The one copy action: it reports only once the write has ended, says whether the clipboard
    // holds the text, reaches no page that went meanwhile, and its toast form says "复制失败"
    // for every failure.
    void copyReportsWhatHappened()
    {
        auto clipboard = std::make_shared<FakeClipboard>();
        clipboard->slow = true;
        ShareService::setClipboard(clipboard);
        QObject page;
        QList<bool> reports;
        const std::function<void(bool)> report = [&](bool copied) { reports << copied; };
        auto copying = ShareService::copy(QStringLiteral("a"), &page, report, QStringLiteral("test"));
        QVERIFY(reports.isEmpty());
        QVERIFY(test::await(std::move(copying)));
        QCOMPARE(reports, QList<bool>{true});
        QCOMPARE(clipboard->text, QStringLiteral("a"));

        clipboard->fail = true;
        test::LogCapture log;
        QVERIFY(!test::await(ShareService::copy(QStringLiteral("b"), &page, report, QStringLiteral("test"))));
        QCOMPARE(reports, (QList<bool>{true, false}));
        QCOMPARE(log.messages("test").size(), 1);

        auto gone = std::make_unique<QObject>();
        clipboard->fail = false;
        auto late = ShareService::copy(QStringLiteral("c"), gone.get(), report, QStringLiteral("test"));
        gone.reset();
        QVERIFY(test::await(std::move(late)));
        QCOMPARE(reports.size(), 2);

        auto toasted = ShareService::copyWithToast(QStringLiteral("d"), &page, QStringLiteral("已复制"), "test");
        QVERIFY(m_toasts->onScreen().isEmpty());
        QVERIFY(test::await(std::move(toasted)));
        QCOMPARE(m_toasts->onScreen(), QStringList{QStringLiteral("已复制")});
        clipboard->fail = true;
        QVERIFY(
            !test::await(ShareService::copyWithToast(QStringLiteral("e"), &page, QStringLiteral("已复制"), "test")));
        QCOMPARE(m_toasts->onScreen(), QStringList{kCopyFailedMessage});
    }

    void bridgeShareReportsTheClipboard()
    {
        auto clipboard = std::make_shared<FakeClipboard>();
        ShareService::setClipboard(clipboard);
        QVERIFY(test::await(ShareService::shareTextFromBridge(nullptr, "subject", "text")));
        QCOMPARE(clipboard->text, QStringLiteral("text"));
        clipboard->fail = true;
        QVERIFY_THROWS_EXCEPTION(platform::PlatformError,
                                 test::await(ShareService::shareTextFromBridge(nullptr, "s", "t")));
    }

private:
    FakeClock m_clock;
    di::Container m_container{std::vector<di::Override>{clockProvider.overrideWithValue(&m_clock)}};
    std::optional<test::ToastRecorder> m_toasts;
};

QTEST_GUILESS_MAIN(TestToastShare)
#include "tst_toast_share.moc"
