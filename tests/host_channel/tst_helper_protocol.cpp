#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <unistd.h>

#include "host/tun_helper/helper_protocol.h"
#include "tests/support/tun_helper_fixtures.h"

using namespace tavrel::tun_helper;
using tavrel::test::peImage;

namespace {

std::string bytesOf(const QByteArray& bytes)
{
    return bytes.toStdString();
}

// The first 64 bytes of this very program: an x86-64 ELF executable.
QByteArray ownElfHead()
{
    QFile self(QCoreApplication::applicationFilePath());
    if (!self.open(QIODevice::ReadOnly)) return {};
    return self.read(64);
}

const char kHeadings[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// A /proc tree in a temporary folder: net/tcp and the processes' descriptor links.
struct FakeProc {
    QTemporaryDir dir;
    void table(const QByteArray& rows)
    {
        QDir().mkpath(dir.filePath("net"));
        QFile file(dir.filePath("net/tcp"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kHeadings + rows);
    }
    void descriptor(const QString& process, const QString& fd, const QString& target)
    {
        QDir().mkpath(dir.filePath(process + "/fd"));
        QVERIFY(QFile::link(target, dir.filePath(process + "/fd/" + fd)));
    }
    std::filesystem::path root() const { return dir.path().toStdString(); }
};

const QByteArray kListener18020 =
    "   0: 0100007F:4664 0100007F:CB1A 01 00000000:00000000 00:00000000 00000000     0        0 5555 1\n"
    "   1: 0100007F:4664 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 98765 1\n";

// One netlink message as the kernel sends it: a header and, for a socket, its inet_diag record.
QByteArray netlinkMessage(std::uint16_t type, std::uint8_t family = AF_INET, std::uint8_t state = 10,
                          std::uint16_t port = 18020, std::uint32_t inode = 98765)
{
    nlmsghdr header{};
    header.nlmsg_type = type;
    QByteArray body;
    if (type == SOCK_DIAG_BY_FAMILY) {
        inet_diag_msg socket{};
        socket.idiag_family = family;
        socket.idiag_state = state;
        socket.id.idiag_sport = htons(port);
        socket.idiag_inode = inode;
        body = QByteArray(reinterpret_cast<const char*>(&socket), sizeof socket);
    } else if (type == NLMSG_DONE || type == NLMSG_ERROR) {
        body = QByteArray(sizeof(nlmsgerr), '\0');
    }
    header.nlmsg_len = std::uint32_t(NLMSG_LENGTH(body.size()));
    QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += body;
    bytes.resize(NLMSG_ALIGN(bytes.size()), '\0');
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(InetDiagScan::Answer)

class TestHelperProtocol : public QObject {
    Q_OBJECT
private slots:
    // The host checks the helper's ELF image on Linux, the application the PE image on
    // Windows and the ELF image on Linux: one check of each, for every caller.
    void imageFormats_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("pe");
        QTest::addColumn<bool>("elf");
        QTest::newRow("PE x64") << peImage(0x8664) << true << false;
        QTest::newRow("PE of 63 bytes") << peImage(0x8664).left(63) << false << false;
        QTest::newRow("PE header offset beyond the bytes") << peImage(0x8664, 512, 600) << false << false;
        QTest::newRow("PE header offset at the very end") << peImage(0x8664, 512, 507) << false << false;
        QTest::newRow("PE 32-bit") << peImage(0x14C) << false << false;
        QTest::newRow("PE ARM64") << peImage(0xAA64) << false << false;
        QByteArray notMz = peImage(0x8664);
        notMz[0] = 'Z';
        QTest::newRow("not MZ") << notMz << false << false;
        QByteArray noSignature = peImage(0x8664);
        noSignature[129] = 'X';
        QTest::newRow("no PE signature") << noSignature << false << false;

        const QByteArray elf = ownElfHead();
        QTest::newRow("ELF x86-64") << elf << false << true;
        QByteArray i386 = elf;
        i386[4] = 1; // 32-bit class
        QTest::newRow("ELF 32-bit") << i386 << false << false;
        QByteArray arm = elf;
        arm[18] = char(183); // AArch64
        arm[19] = 0;
        QTest::newRow("ELF AArch64") << arm << false << false;
        QTest::newRow("ELF of 19 bytes") << elf.left(19) << false << false;
        QTest::newRow("MZ and zeros") << (QByteArray("MZ") + QByteArray(62, '\0')) << false << false;
        QTest::newRow("nothing") << QByteArray() << false << false;
    }
    void imageFormats()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, pe);
        QFETCH(bool, elf);
        QCOMPARE(isWindowsX64Pe(bytesOf(bytes)), pe);
        QCOMPARE(isElfX8664(bytesOf(bytes)), elf);
    }

    void procNetTcpListener_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("port");
        QTest::addColumn<qint64>("inode"); // 0: none
        const QByteArray mixed =
            "   0: 0100007F:4664 0100007F:CB1A 01 00000000:00000000 00:00000000 00000000     0        0 5555 1\n"
            "   1: 00000000:1A0B 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 1234 1\n"
            "   2: 0100007F:4664 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 98765 1\n";
        QTest::newRow("the helper's port, past an established row") << mixed << 18020 << qint64(98765);
        QTest::newRow("another listener") << mixed << 6667 << qint64(1234);
        QTest::newRow("nobody listens") << mixed << 80 << qint64(0);
        QTest::newRow("the next port") << kListener18020 << 18021 << qint64(0);
        QTest::newRow("established only") << QByteArray(
            "   0: 0100007F:4664 0100007F:CB1A 01 00000000:00000000 00:00000000 00000000     0        0 5555 1\n")
                                          << 18020 << qint64(0);
        QTest::newRow("inode 0") << QByteArray(
            "   0: 0100007F:4664 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 0 1\n")
                                 << 18020 << qint64(0);
        QTest::newRow("short row") << QByteArray("   0: 0100007F:4664 00000000:0000 0A\n") << 18020 << qint64(0);
        QTest::newRow("port not hexadecimal") << QByteArray(
            "   0: 0100007F:46G4 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 7 1\n")
                                              << 18020 << qint64(0);
    }
    void procNetTcpListener()
    {
        QFETCH(QByteArray, rows);
        QFETCH(int, port);
        QFETCH(qint64, inode);
        const auto found = findProcNetTcpListenerInode(kHeadings + rows.toStdString(), std::uint16_t(port));
        QCOMPARE(found.value_or(0), std::uint64_t(inode));
        QVERIFY(!findProcNetTcpListenerInode("", std::uint16_t(port)));
    }

    // The owner walk: the process whose descriptor links to the listener's socket.
    void ownerWalk()
    {
        FakeProc proc;
        QVERIFY(!findProcListener(18020, proc.root())); // no table at all
        proc.table(kListener18020);
        proc.descriptor("17", "0", "socket:[5555]");
        proc.descriptor("self", "3", "socket:[98765]"); // not a process number
        // The listener's process is hidden (another user's, without root).
        QCOMPARE(findProcListener(18020, proc.root()), std::optional(ProcListener{98765, std::nullopt}));
        proc.descriptor("4242", "1", "/dev/null");
        proc.descriptor("4242", "7", "socket:[98765]");
        QCOMPARE(findProcListener(18020, proc.root()), std::optional(ProcListener{98765, 4242u}));
        QVERIFY(!findProcListener(18021, proc.root()));
        // A likely owner is believed only when it holds the socket; else the walk finds the real one.
        QCOMPARE(findProcListener(18020, proc.root(), 4242u), std::optional(ProcListener{98765, 4242u}));
        QCOMPARE(findProcListener(18020, proc.root(), 17u), std::optional(ProcListener{98765, 4242u}));
        QCOMPARE(findProcListener(18020, proc.root(), 999u), std::optional(ProcListener{98765, 4242u}));
    }

    // The real /proc: this process's own listener, and nothing once it is closed.
    void ownListenerIsFound()
    {
        tavrel::test::LoopbackListener socket;
        const std::uint16_t port = socket.port();
        QVERIFY(port != 0);
        const auto listener = findProcListener(port);
        QVERIFY(listener);
        QCOMPARE(listener->processId, std::optional(std::uint32_t(::getpid())));
        socket.close();
        QVERIFY(!findProcListener(port));
    }

    // The kernel's answer to the listening-socket dump, one read at a time.
    void inetDiagAnswer_data()
    {
        using Answer = InetDiagScan::Answer;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("inode"); // 0: none
        QTest::addColumn<Answer>("answer");
        const QByteArray helper = netlinkMessage(SOCK_DIAG_BY_FAMILY);
        const QByteArray done = netlinkMessage(NLMSG_DONE);
        const QByteArray other = netlinkMessage(SOCK_DIAG_BY_FAMILY, AF_INET, 10, 6667, 1234);
        QTest::newRow("the helper's port, after another listener")
            << other + helper + done << qint64(98765) << Answer::ended;
        QTest::newRow("more to come") << other << qint64(0) << Answer::continues;
        QTest::newRow("nobody listens") << other + done << qint64(0) << Answer::ended;
        QTest::newRow("IPv6 only") << netlinkMessage(SOCK_DIAG_BY_FAMILY, AF_INET6) + done << qint64(0)
                                   << Answer::ended;
        QTest::newRow("not listening") << netlinkMessage(SOCK_DIAG_BY_FAMILY, AF_INET, 1) + done << qint64(0)
                                       << Answer::ended;
        QTest::newRow("inode 0") << netlinkMessage(SOCK_DIAG_BY_FAMILY, AF_INET, 10, 18020, 0) + done << qint64(0)
                                 << Answer::ended;
        // A kernel that cannot answer (no inet_diag module): /proc/net/tcp is read instead.
        QTest::newRow("error") << netlinkMessage(NLMSG_ERROR) << qint64(0) << Answer::failed;
        QTest::newRow("empty read") << QByteArray() << qint64(0) << Answer::failed;
        QTest::newRow("cut header") << helper.left(10) << qint64(0) << Answer::failed;
        QTest::newRow("length past the read") << other + helper.left(helper.size() - 8) << qint64(0) << Answer::failed;
    }
    void inetDiagAnswer()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, inode);
        QFETCH(InetDiagScan::Answer, answer);
        const auto scan = scanInetDiagListeners(bytes.toStdString(), 18020);
        QCOMPARE(scan.inode.value_or(0), std::uint64_t(inode));
        QCOMPARE(scan.answer, answer);
    }

    // The kernel's own answer names the same listener and owner as /proc.
    void systemListenerMatchesProc()
    {
        tavrel::test::LoopbackListener socket;
        const std::uint16_t port = socket.port();
        const auto listener = findSystemListener(port);
        QVERIFY(listener);
        QCOMPARE(listener, findProcListener(port));
        QCOMPARE(listener->processId, std::optional(std::uint32_t(::getpid())));
        socket.close();
        QVERIFY(!findSystemListener(port));
    }

    // Root's rights are the effective user id of the status file's "Uid:" line.
    void procStatusRights_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("expected"); // -1: unreadable
        QTest::newRow("root") << QByteArray("Name:\tTavrelCli\nUid:\t0\t0\t0\t0\nGid:\t0\t0\t0\t0\n") << 1;
        QTest::newRow("ordinary user") << QByteArray("Uid:\t1000\t1000\t1000\t1000\n") << 0;
        QTest::newRow("root's real id, a user's effective one") << QByteArray("Uid:\t0\t1000\t0\t1000\n") << 0;
        QTest::newRow("set-user-id root") << QByteArray("Uid:\t1000\t0\t0\t0\n") << 1;
        QTest::newRow("no Uid line") << QByteArray("Name:\tx\nGid:\t0\t0\t0\t0\n") << -1;
        QTest::newRow("cut short") << QByteArray("Uid:\t0\t0") << -1;
        QTest::newRow("not a number") << QByteArray("Uid:\t0\tx\t0\t0\n") << -1;
        QTest::newRow("Uid inside another line") << QByteArray("Name:\tUid:\t0\t0\t0\t0\n") << -1;
    }
    void procStatusRights()
    {
        QFETCH(QByteArray, status);
        QFETCH(int, expected);
        const auto rights = procStatusRunsAsRoot(std::string_view(status.constData(), std::size_t(status.size())));
        QCOMPARE(rights ? int(*rights) : -1, expected);
    }

    void ownRightsAreRead()
    {
        QCOMPARE(processRunsWithHelperRights(std::uint32_t(::getpid())), std::optional<bool>(::geteuid() == 0));
        QCOMPARE(processRunsWithHelperRights(0x7FFFFFF0u), std::nullopt);
    }

    void sameWindowsPath_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("letter case") << "C:\\Program Files\\Tavrel\\TavrelCli.exe"
                                     << "c:\\program files\\tavrel\\TAVRELCLI.EXE" << true;
        QTest::newRow("dot-dot") << "C:\\Tavrel\\bin\\..\\TavrelCli.exe"
                                 << "C:\\Tavrel\\TavrelCli.exe" << true;
        QTest::newRow("dot and slashes") << "C:/Tavrel/./TavrelCli.exe"
                                         << "C:\\Tavrel\\TavrelCli.exe" << true;
        QTest::newRow("dot-dot at the root") << "C:\\..\\Tavrel\\TavrelCli.exe"
                                             << "C:\\Tavrel\\TavrelCli.exe" << true;
        QTest::newRow("other folder") << "C:\\Temp\\TavrelCli.exe"
                                      << "C:\\Tavrel\\TavrelCli.exe" << false;
        QTest::newRow("other drive") << "D:\\Tavrel\\TavrelCli.exe"
                                     << "C:\\Tavrel\\TavrelCli.exe" << false;
        QTest::newRow("network") << "\\\\srv\\share\\a\\..\\TavrelCli.exe"
                                 << "\\\\SRV\\share\\TavrelCli.exe" << true;
        QTest::newRow("relative element that reads like a drive") << ".\\C:x"
                                                                  << "C:x" << false;
    }
    void sameWindowsPath()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(tavrel::tun_helper::sameWindowsPath(a.toStdU16String(), b.toStdU16String()), same);
    }
};

QTEST_GUILESS_MAIN(TestHelperProtocol)
#include "tst_helper_protocol.moc"
