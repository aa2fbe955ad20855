// The real program, end to end and offscreen, against the service stand-in, the engine library
// stand-in and the real TavrelCli helper. The stand-in's lines get nodes of their own on
// loopback: one line's nodes answer at once, one line's nodes make the connect wait for the
// kernel's SYN retransmission (about a second: the listener's queue is full when the first SYN
// arrives and is drained only once that SYN was seen, so the kernel drops it), and the other lines' nodes do not
// listen at all. The user opens "/ai-optimization" (no screen links to it yet, so the route is
// pushed), sees the lines ranked by what was measured, switches to gaming, and connects from
// the best card: "已连接到" shows once the real connection is connected.
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "tests/support/program_suite.h"

using tavrel::test::kEngineProxyPort;
using tavrel::test::kSettleLimitMs;
using tavrel::test::portOpen;

namespace {

/// The SYNs that reach this host for one TCP port, seen through a raw socket (root only): the
/// kernel hands a raw TCP socket a copy of each segment before TCP itself takes it, whether or
/// not TCP then drops it. A socket filter keeps only first SYNs to the port, so the busy
/// loopback of other tests can neither crowd them out nor be mistaken for them.
class SynWatch {
public:
    explicit SynWatch(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK, IPPROTO_TCP);
        if (m_fd < 0) return;
        sock_filter code[] = {
            BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0), // x = IP header length
            BPF_STMT(BPF_LD | BPF_H | BPF_IND, 2), // destination port
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, port, 0, 3),
            BPF_STMT(BPF_LD | BPF_B | BPF_IND, 13), // TCP flags
            BPF_STMT(BPF_ALU | BPF_AND | BPF_K, 0x12), // SYN and ACK
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0x02, 1, 0), // SYN alone
            BPF_STMT(BPF_RET | BPF_K, 0),
            BPF_STMT(BPF_RET | BPF_K, 0xffff),
        };
        sock_fprog program{sizeof code / sizeof code[0], code};
        if (::setsockopt(m_fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        // Segments that arrived before the filter was in place may still be queued.
        discard();
    }
    ~SynWatch()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool valid() const { return m_fd >= 0; }
    /// Whether a SYN came since the last call.
    bool arrived() { return discard() > 0; }

private:
    int discard()
    {
        int seen = 0;
        char packet[128];
        while (m_fd >= 0 && ::recv(m_fd, packet, sizeof packet, MSG_TRUNC) >= 0) ++seen;
        return seen;
    }
    int m_fd = -1;
};

/// A node that answers at once (`slow` false) or only after one SYN retransmission (`slow`):
/// a listener with a one-place queue kept full by a connection of its own; once a SYN for it
/// has arrived (and the kernel dropped it), the filler is taken out so the retransmitted SYN
/// gets in.
class NodeListener {
public:
    explicit NodeListener(bool slow) : m_slow(slow)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, m_slow ? 0 : 64);
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
        if (m_slow) {
            m_syns = std::make_unique<SynWatch>(m_port);
            fill();
        }
        m_thread = std::thread([this] { run(); });
    }
    ~NodeListener()
    {
        m_stop = true;
        m_thread.join();
        for (int fd : m_held) ::close(fd);
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    /// Whether a slow node can tell when a SYN for it arrived.
    bool ready() const { return !m_slow || m_syns->valid(); }

private:
    void fill()
    {
        const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_port);
        ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
        m_held.push_back(filler);
        // The filler's own SYN is not a probe.
        m_syns->arrived();
    }
    void run()
    {
        while (!m_stop) {
            if (!m_slow || m_syns->arrived()) {
                // The raw copy comes just before TCP itself drops the SYN: let it.
                if (m_slow) QThread::msleep(20);
                // Takes whatever waits (the filler or probes) and closes it.
                bool took = false;
                for (int fd; (fd = ::accept(m_fd, nullptr, nullptr)) >= 0;) {
                    ::close(fd);
                    took = true;
                }
                if (m_slow && took) {
                    // Room for exactly one retransmitted SYN; full again once it is in.
                    for (int i = 0; i < 400 && !m_stop; ++i) {
                        const int fd = ::accept(m_fd, nullptr, nullptr);
                        if (fd >= 0) {
                            ::close(fd);
                            break;
                        }
                        QThread::msleep(5);
                    }
                    fill();
                }
            }
            QThread::msleep(5);
        }
    }

    bool m_slow;
    int m_fd = -1;
    quint16 m_port = 0;
    std::vector<int> m_held;
    std::unique_ptr<SynWatch> m_syns;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

quint16 closedPort()
{
    NodeListener gone(false);
    return gone.port();
}

} // namespace

class TestServerRecommendationEndToEnd : public tavrel::test::ProgramSuite {
    Q_OBJECT

    std::unique_ptr<NodeListener> m_quick;
    std::unique_ptr<NodeListener> m_slow;

    QQuickItem* named(const QString& name) const
    {
        const auto found = tavrel::test::findItems(m_program.root(), [&](QQuickItem* i) {
            return i->objectName() == name && tavrel::test::ProgramWindow::shown(i);
        });
        return found.isEmpty() ? nullptr : found.first();
    }
    /// The value texts of a card's three tiles, and its score.
    QStringList cardTexts(const QString& id) const
    {
        QStringList out;
        QQuickItem* card = named(QStringLiteral("aiCard_") + id);
        if (!card) return out;
        for (QQuickItem* i : tavrel::test::findItems(card, [](QQuickItem* i) { return i->property("text").isValid(); }))
            if (tavrel::test::ProgramWindow::shown(i)) out << i->property("text").toString();
        return out;
    }
    /// The card ids from top to bottom.
    QStringList cardOrder() const
    {
        auto cards = tavrel::test::findItems(m_program.root(), [](QQuickItem* i) {
            return i->objectName().startsWith(QStringLiteral("aiCard_")) && tavrel::test::ProgramWindow::shown(i);
        });
        std::sort(cards.begin(), cards.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QStringList ids;
        for (QQuickItem* c : cards) ids << c->objectName().mid(7);
        return ids;
    }
    /// The latency shown on a card, in ms; -1 for "-", -2 when not found.
    int shownPing(const QString& id) const
    {
        for (const QString& t : cardTexts(id)) {
            if (t.endsWith(QStringLiteral(" ms"))) return t.chopped(3).toInt();
        }
        return cardTexts(id).isEmpty() ? -2 : -1;
    }

private slots:
    void initTestCase()
    {
        TAVREL_SKIP_WITHOUT_HELPER();
        QVERIFY(m_backend.start());
        m_quick = std::make_unique<NodeListener>(false);
        m_slow = std::make_unique<NodeListener>(true);
        QVERIFY2(m_slow->ready(), "no raw socket to see the slow node's SYNs");
        const int closed = closedPort();
        m_backend.control(QStringLiteral("/control/node/ports"),
                          {{"ports",
                            {{"hk-50", m_quick->port()},
                             {"jp-50", m_slow->port()},
                             {"hk-100", closed},
                             {"hk-200", closed},
                             {"jp-100", closed},
                             {"us-200", closed}}}});
        QVERIFY(!storeSession(m_backend.issueToken(7)).isEmpty());
    }

    void cleanupTestCase() { endProgram(); }

    void ranksByMeasuredLatencyAndConnects()
    {
        QVERIFY(m_program.openOnHome([&] { return m_backend.count("/api/free_member_claim_status") >= 1; }));
        QVERIFY(m_program.runScript(QStringLiteral("Navigator.push('/ai-optimization')")));
        QVERIFY2(m_program.waitForText(QStringLiteral("AI优化场景")), qPrintable(m_program.allTexts()));
        QVERIFY2(m_program.waitForText(QStringLiteral("AI正在分析您的使用模式...")), qPrintable(m_program.allTexts()));

        // Every line of the stand-in, measured: the quick line first, the slow one next, the
        // silent ones after them with no latency.
        QVERIFY2(QTest::qWaitFor([&] { return cardOrder().size() == 6; }, kSettleLimitMs),
                 qPrintable(m_program.allTexts()));
        const QStringList order = cardOrder();
        QCOMPARE(order.mid(0, 2), (QStringList{"1:hk-50", "2:jp-50"}));
        QVERIFY2(shownPing("1:hk-50") >= 1 && shownPing("1:hk-50") < 300, qPrintable(cardTexts("1:hk-50").join('|')));
        QVERIFY2(shownPing("2:jp-50") >= shownPing("1:hk-50"), qPrintable(cardTexts("2:jp-50").join('|')));
        for (const QString& id : order.mid(2)) QCOMPARE(shownPing(id), -1);
        // No session recorded yet, and the service gives no load.
        QVERIFY(cardTexts("1:hk-50").contains(QStringLiteral("-")));
        QVERIFY(!cardTexts("1:hk-50").contains(QStringLiteral("推荐测速")));

        // Gaming: the selector moves at once and the lines are measured and ranked again.
        QVERIFY(m_program.clickNamed(QStringLiteral("aiScenario_gaming")));
        QVERIFY2(m_program.waitForText(QStringLiteral("专为游戏场景优化，测试低延迟节点表现")),
                 qPrintable(m_program.allTexts()));
        QVERIFY2(m_program.waitForText(QStringLiteral("AI正在分析您的使用模式...")), qPrintable(m_program.allTexts()));
        QVERIFY2(QTest::qWaitFor([&] { return cardOrder().size() == 6; }, kSettleLimitMs),
                 qPrintable(m_program.allTexts()));

        // Connect from the card: through the real connection, to connected.
        QVERIFY(!portOpen(kEngineProxyPort));
        const QString best = cardOrder().first();
        QVERIFY(m_program.clickNamed(QStringLiteral("aiConnect_") + best));
        QVERIFY2(QTest::qWaitFor([&] { return m_program.toastTexts().join('|').contains(QStringLiteral("已连接到 ")); },
                                 60000),
                 qPrintable(m_program.allTexts() + " toasts: " + m_program.toastTexts().join('|')));
        QVERIFY(portOpen(kEngineProxyPort));
        QVERIFY(m_backend.waitForCount("/api/start_connect", 1, kSettleLimitMs));
    }
};

int main(int argc, char** argv)
{
    return tavrel::test::runProgramSuite<TestServerRecommendationEndToEnd>(argc, argv);
}
#include "tst_server_recommendation_e2e.moc"
