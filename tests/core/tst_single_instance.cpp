// One instance per data folder: the lock, the hand-over over the owner-only local socket, and
// what a start does when the holder cannot be reached.
#include <QFile>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "base/async/latch.h"
#include "base/platform/single_instance.h"
#include "tests/support/await.h"

using namespace tavrel;
using platform::SingleInstance;
using Claim = SingleInstance::Claim;

class TestSingleInstance : public QObject {
    Q_OBJECT

    /// The one instance of `folder`, its quit begun: it counts in `asked` the later starts it
    /// answers. Null when it could not take the folder.
    static std::unique_ptr<SingleInstance> quittingInstance(const QString& folder, int& asked)
    {
        auto quitting = std::make_unique<SingleInstance>(folder);
        if (test::await(quitting->claim()) != Claim::primary) return nullptr;
        quitting->setEnding([&asked] { return ++asked > 0; });
        return quitting;
    }

private slots:
    void aLaterStartHandsOverAndTheFolderIsFreedAtTheEnd()
    {
        QTemporaryDir home;
        const QString folder = home.filePath("data/Tavrel");
        auto first = std::make_unique<SingleInstance>(folder);
        QCOMPARE(test::await(first->claim()), Claim::primary);
        QSignalSpy activations(first.get(), &SingleInstance::activationRequested);

        SingleInstance second(folder);
        QCOMPARE(test::await(second.claim()), Claim::handedOver);
        QCOMPARE(activations.size(), 1);

        // The socket is its owner's only, like the folder around it.
        constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions());

        first.reset();
        SingleInstance third(folder);
        QCOMPARE(test::await(third.claim()), Claim::primary);
    }

    void onlyTheExactRequestShowsTheWindow_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("shown");
        QTest::newRow("the request") << QByteArray(SingleInstance::kActivate) << true;
        QTest::newRow("something else") << QByteArray("activate!\n") << false;
        QTest::newRow("a prefix only") << QByteArray("activ") << false;
    }
    void onlyTheExactRequestShowsTheWindow()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, shown);
        QTemporaryDir home;
        SingleInstance running(home.path());
        QCOMPARE(test::await(running.claim()), Claim::primary);
        QSignalSpy activations(&running, &SingleInstance::activationRequested);
        QLocalSocket client;
        client.connectToServer(running.serverName());
        QVERIFY(client.waitForConnected(2000));
        client.write(message);
        client.flush();
        QTest::qWait(200);
        QCOMPARE(activations.size(), shown ? 1 : 0);
        QCOMPARE(client.readAll(), shown ? QByteArray(SingleInstance::kShown) : QByteArray());
    }

    // A holder whose quit has begun shows no window: the later start waits for it to let the
    // folder go and goes on as the one instance; one that does not end in time is left alone.
    void aQuittingHolderIsWaitedForThenReplaced()
    {
        QTemporaryDir home;
        int asked = 0;
        auto quitting = quittingInstance(home.path(), asked);
        QVERIFY(quitting);
        QSignalSpy activations(quitting.get(), &SingleInstance::activationRequested);

        SingleInstance tooEarly(home.path());
        QCOMPARE(test::await(tooEarly.claim(Millis(3000), Millis(20000), Millis(300))), Claim::stillEnding);

        SingleInstance later(home.path());
        test::Started<Claim> claimed(later.claim());
        QVERIFY(QTest::qWaitFor([&] { return asked == 2; }, 10000));
        QVERIFY(!claimed.done());
        quitting.reset();
        QVERIFY(QTest::qWaitFor([&] { return claimed.done(); }, 10000));
        QCOMPARE(claimed.take(), Claim::primary);
        QCOMPARE(activations.size(), 0);
        // It is the one instance now: the next start hands over to it.
        SingleInstance next(home.path());
        QCOMPARE(test::await(next.claim()), Claim::handedOver);
    }

    // Two starts wait for the same quit: the one that takes the folder first goes on, the other
    // hands over to it (its window is asked for) instead of waiting out its limit.
    void twoStartsWaitingForAQuitHandOverToTheFirst()
    {
        QTemporaryDir home;
        int asked = 0;
        auto quitting = quittingInstance(home.path(), asked);
        QVERIFY(quitting);
        std::vector<std::unique_ptr<SingleInstance>> starts;
        std::vector<test::Started<Claim>> claims;
        claims.reserve(2);
        int shown = 0;
        for (int i = 0; i < 2; ++i) {
            starts.push_back(std::make_unique<SingleInstance>(home.path()));
            QObject::connect(starts.back().get(), &SingleInstance::activationRequested, [&shown] { ++shown; });
            claims.emplace_back(starts.back()->claim(Millis(3000), Millis(20000), Millis(8000)));
        }
        QVERIFY(QTest::qWaitFor([&] { return asked == 2; }, 10000));
        QElapsedTimer clock;
        clock.start();
        quitting.reset();
        QVERIFY(QTest::qWaitFor([&] { return claims[0].done() && claims[1].done(); }, 20000));
        QVERIFY2(clock.elapsed() < 6000, "the second start waited out its limit");
        const Claim first = claims[0].take();
        const Claim second = claims[1].take();
        QVERIFY((first == Claim::primary && second == Claim::handedOver)
                || (first == Claim::handedOver && second == Claim::primary));
        QCOMPARE(shown, 1);
    }

    void aHolderThatDoesNotAnswerStillKeepsTheFolder()
    {
        // A lock whose holder never listens (hung, or between lock and socket for too long).
        QTemporaryDir home;
        QLockFile held(home.filePath(SingleInstance::kLockFileName));
        QVERIFY(held.tryLock(0));
        SingleInstance later(home.path());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(test::await(later.claim(Millis(600))), Claim::notAnswered);
        QVERIFY(clock.elapsed() < 3000);
    }

    // A holder that is reached but busy (its window starting on a machine with every core
    // taken) answers late: the later start waits for it rather than giving up with the window
    // unshown.
    void aBusyHolderThatAnswersLateIsHandedOver()
    {
        QTemporaryDir home;
        QLockFile held(home.filePath(SingleInstance::kLockFileName));
        QVERIFY(held.tryLock(0));
        SingleInstance later(home.path());
        QLocalServer holder;
        QVERIFY(holder.listen(later.serverName()));
        QObject::connect(&holder, &QLocalServer::newConnection, [&] {
            QLocalSocket* socket = holder.nextPendingConnection();
            QTimer::singleShot(1500, socket, [socket] {
                if (socket->readAll() != QByteArray(SingleInstance::kActivate)) return;
                socket->write(SingleInstance::kShown);
                socket->flush();
            });
        });
        QCOMPARE(test::await(later.claim(Millis(1000), Millis(10000))), Claim::handedOver);
    }

    // A lock is stale when its holder is gone: only then may a start go on without handing over.
    void aLockIsStaleOnlyWhenItsHolderIsGone_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("running"); // the program with that id; "-" for none
        QTest::addColumn<bool>("gone");
        QTest::newRow("no process has the id") << qint64(4242) << "here"
                                               << "-" << true;
        QTest::newRow("the holder still runs") << qint64(4242) << "here"
                                               << "Tavrel" << false;
        QTest::newRow("the id runs another program") << qint64(4242) << "here"
                                                     << "bash" << true;
        QTest::newRow("its program cannot be read") << qint64(4242) << "here"
                                                    << "" << false;
        QTest::newRow("another machine's holder") << qint64(4242) << "there"
                                                  << "-" << false;
        QTest::newRow("no machine named") << qint64(4242) << ""
                                          << "-" << true;
        QTest::newRow("no id") << qint64(0) << "here"
                               << "-" << false;
    }
    void aLockIsStaleOnlyWhenItsHolderIsGone()
    {
        QFETCH(qint64, pid);
        QFETCH(QString, host);
        QFETCH(QString, running);
        QFETCH(bool, gone);
        const SingleInstance::ProcessProgram programOf = [&](qint64 asked) -> std::optional<QString> {
            if (asked != pid || running == QLatin1String("-")) return std::nullopt;
            return running;
        };
        QCOMPARE(SingleInstance::holderIsGone({pid, host, QStringLiteral("Tavrel")}, QStringLiteral("here"), programOf),
                 gone);
    }

    void aLockLeftByACrashedRunIsTakenOver()
    {
        QTemporaryDir home;
        // What a crashed run leaves: a lock naming a process that is gone, and its socket file.
        const QString lockPath = home.filePath(SingleInstance::kLockFileName);
        QByteArray content;
        {
            QLockFile taken(lockPath);
            QVERIFY(taken.tryLock(0));
            QFile written(lockPath);
            QVERIFY(written.open(QIODevice::ReadOnly));
            content = written.readAll();
        }
        // The same lock, held by a process that no longer exists.
        content = "999999999" + content.mid(content.indexOf('\n'));
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();
        QFile socket(home.filePath(SingleInstance::kSocketFileName));
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();
        SingleInstance next(home.path());
        QCOMPARE(test::await(next.claim()), Claim::primary);
        SingleInstance after(home.path());
        QCOMPARE(test::await(after.claim()), Claim::handedOver);
    }

    // The program's end (a signal during start-up) while a later start still waits for the
    // holder's answer: the hand-over's wait unwinds, its socket goes with its frame, and nothing
    // of it is left to resume. The end is once per process: this case comes last.
    void theProgramsEndCutsAHandOverShort()
    {
        QTemporaryDir home;
        QLockFile held(home.filePath(SingleInstance::kLockFileName));
        QVERIFY(held.tryLock(0));
        auto later = std::make_unique<SingleInstance>(home.path());
        QLocalServer holder; // reached, never answers
        QVERIFY(holder.listen(later->serverName()));
        QPointer<QLocalSocket> reached;
        QObject::connect(&holder, &QLocalServer::newConnection, [&] { reached = holder.nextPendingConnection(); });
        bool ended = false, abandoned = false;
        const auto start = [](SingleInstance& instance, bool* ended, bool* abandoned) -> QCoro::Task<> {
            try {
                co_await instance.claim(Millis(1000), Millis(60'000));
            } catch (const WaitAbandoned&) {
                *abandoned = true;
            }
            *ended = true;
        };
        auto running = start(*later, &ended, &abandoned);
        QTRY_VERIFY(reached && reached->bytesAvailable() > 0);
        QVERIFY(!ended);

        endPendingWaits();
        QVERIFY(ended && abandoned);
        // The start's end of the socket is closed: the holder sees it hang up.
        QTRY_VERIFY(!reached || reached->state() == QLocalSocket::UnconnectedState);
        later.reset();
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
