// Drives the engine stand-in through its C interface, loaded the way the client loads it.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {

// The posting interface as the client defines it (ABI documented in the stand-in's README).
extern "C" struct PostingApi {
    int32_t version;
    void* context;
    int (*post)(void* context, long long port, const char* utf8, size_t length);
    int (*postNonText)(void* context, long long port);
};

struct Message {
    bool isText;
    std::string text;
};

// Messages per port, as posted from the library's threads.
class Inbox {
public:
    static int post(void* context, long long port, const char* utf8, size_t length)
    {
        return static_cast<Inbox*>(context)->push(port, Message{true, std::string(utf8, length)});
    }
    static int postNonText(void* context, long long port)
    {
        return static_cast<Inbox*>(context)->push(port, Message{false, {}});
    }
    std::optional<Message> next(long long port, int timeoutMs = 5000)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !queues_[port].empty(); }))
            return std::nullopt;
        Message m = queues_[port].front();
        queues_[port].pop_front();
        return m;
    }
    // The next text message, or "<none>" after the timeout.
    std::string nextText(long long port, int timeoutMs = 5000)
    {
        auto m = next(port, timeoutMs);
        return !m ? "<none>" : m->isText ? m->text : "<not a text>";
    }
    void clear(long long port)
    {
        std::lock_guard lock(mutex_);
        queues_[port].clear();
    }

private:
    int push(long long port, Message m)
    {
        std::lock_guard lock(mutex_);
        queues_[port].push_back(std::move(m));
        changed_.notify_all();
        return 1;
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<long long, std::deque<Message>> queues_;
};

struct Library {
    void (*setupOnce)(void*);
    char* (*setup)(char*, char*, char*, long long, unsigned char);
    char* (*changeConfigOptions)(char*);
    char* (*start)(char*, unsigned char);
    char* (*stop)();
    char* (*restart)(char*, unsigned char);
    char* (*startCommandClient)(int, long long);
    char* (*stopCommandClient)(int);
    char* (*urlTest)(char*);
};

// Takes over a result text the way the client does: copy, then free.
std::string take(char* result)
{
    if (!result) return "<null result>";
    std::string text(result);
    std::free(result);
    return text;
}

QByteArray q(const std::string& s)
{
    return QByteArray::fromStdString(s);
}

// A fresh argument buffer for one call, like the client makes.
struct Arg {
    explicit Arg(const std::string& s) : buffer(s.begin(), s.end()) { buffer.push_back('\0'); }
    operator char*() { return buffer.data(); }
    std::vector<char> buffer;
};

int listenLoopback(uint16_t port = 0)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

uint16_t portOf(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// A port nothing listens on (bound once to learn a free number, then released).
uint16_t closedPort()
{
    int fd = listenLoopback();
    uint16_t port = portOf(fd);
    ::close(fd);
    return port;
}

// Echoes every byte back, one thread per connection.
class EchoServer {
public:
    EchoServer() : listener_(listenLoopback()), port_(portOf(listener_))
    {
        thread_ = std::thread([this] {
            std::vector<std::thread> workers;
            while (!stop_) {
                pollfd p{listener_, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0) continue;
                workers.emplace_back([this, fd] {
                    char buf[4096];
                    while (!stop_) {
                        pollfd c{fd, POLLIN, 0};
                        if (::poll(&c, 1, 50) <= 0) continue;
                        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                        if (n <= 0 || ::send(fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n) break;
                    }
                    ::close(fd);
                });
            }
            for (auto& w : workers) w.join();
        });
    }
    ~EchoServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    uint16_t port() const { return port_; }

private:
    int listener_;
    uint16_t port_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

int connectLoopback(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendText(int fd, const std::string& s)
{
    ::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
}

// Reads exactly n bytes (fewer on time-out or close).
std::string receive(int fd, size_t n)
{
    std::string out;
    char buf[4096];
    while (out.size() < n) {
        ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
        if (got <= 0) break;
        out.append(buf, static_cast<size_t>(got));
    }
    return out;
}

std::string receiveUntil(int fd, const std::string& end)
{
    std::string out;
    char c;
    while (out.find(end) == std::string::npos && ::recv(fd, &c, 1, 0) == 1) out += c;
    return out;
}

std::string socksRequest(uint8_t type, const std::string& address, uint16_t port)
{
    std::string r{'\x05', '\x01', '\x00', static_cast<char>(type)};
    if (type == 3) r += static_cast<char>(address.size());
    r += address;
    r += static_cast<char>(port >> 8);
    r += static_cast<char>(port & 0xff);
    return r;
}

std::string ipv4Bytes(const char* text)
{
    in_addr a{};
    ::inet_pton(AF_INET, text, &a);
    return std::string(reinterpret_cast<const char*>(&a), 4);
}

// One request line to the TUN helper and its one answer line, parsed (null when none came).
json helperCall(uint16_t port, const std::string& token, const std::string& command)
{
    int fd = connectLoopback(port);
    if (fd < 0) return nullptr;
    sendText(fd, json{{"token", token}, {"command", command}}.dump() + "\n");
    std::string line = receiveUntil(fd, "\n");
    ::close(fd);
    return json::parse(line, nullptr, false);
}

// The real TUN helper, in the foreground on a test port, ended by its process id.
class Helper {
public:
    Helper(const QString& folder, const QString& tokenFile, uint16_t port) : port_(port)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVREL_HELPER_PORT", QString::number(port));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(TAVREL_HELPER_PATH,
                       {"-D", folder, "tunnel", "install", "--auth-token-file", tokenFile, "--foreground"});
    }
    ~Helper() { stop(); }
    // True once the helper accepts connections.
    bool waitReady()
    {
        if (!process_.waitForStarted(5000)) return false;
        return QTest::qWaitFor(
                   [&] {
                       int fd = connectLoopback(port_);
                       if (fd >= 0) ::close(fd);
                       return fd >= 0 || process_.state() == QProcess::NotRunning;
                   },
                   5000)
            && process_.state() == QProcess::Running;
    }
    // True when SIGTERM alone ended it, with a clean exit.
    bool stop()
    {
        if (process_.state() == QProcess::NotRunning) return false;
        process_.terminate(); // SIGTERM to this child's id
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
            return false;
        }
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

private:
    uint16_t port_;
    QProcess process_;
};

constexpr long long kStatusPort = 1000;
// 43 characters of the base64url alphabet, as the application writes it.
const std::string kToken = "q8VfR2xK0bLmN4pZs7TtYw1uHc9dJe3aGi6oBk5vXyE";
const std::string kTunOptions = R"({"enable-tun-service":true,"mixed-port":13334})";
const std::string kStopped = R"({"status":"Stopped","alert":null,"message":null})";

enum class Tunnel { HttpConnect, Socks5Ipv4, Socks5Domain, HttpForward };
enum class TunFault { HelperNotRunning, WrongToken, NoTokenFile, EmptyTokenFile };

} // namespace

Q_DECLARE_METATYPE(Tunnel)
Q_DECLARE_METATYPE(TunFault)

class TestLibcoreStandin : public QObject {
    Q_OBJECT

private:
    Library lib{};
    Inbox inbox;
    PostingApi api{1, &inbox, &Inbox::post, &Inbox::postNonText};
    QTemporaryDir base, working, temp;
    long long nextPort = 2000;
    uint16_t mixedPort = 0;

    std::string setupNow()
    {
        return take(lib.setup(Arg(base.path().toStdString()), Arg(working.path().toStdString()),
                              Arg(temp.path().toStdString()), kStatusPort, 0));
    }

    // Writes a configuration with a mixed inbound on `port` and the given outbounds.
    std::string writeConfig(uint16_t port, const json& outbounds = json::array())
    {
        json config{{"log", {{"level", "warn"}}},
                    {"inbounds",
                     {{{"type", "tun"}, {"tag", "tun-in"}},
                      {{"type", "mixed"}, {"tag", "mixed-in"}, {"listen", "127.0.0.1"}, {"listen_port", port}}}},
                    {"outbounds", outbounds}};
        return writeFile("config.json", config.dump());
    }
    std::string writeFile(const QString& name, const std::string& content)
    {
        QFile file(temp.filePath(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(q(content));
        return file.fileName().toStdString();
    }
    std::string startWith(const std::string& path) { return take(lib.start(Arg(path), 0)); }
    QString tokenFile() const { return working.filePath("tunnel-auth-token"); }
    void writeToken(const std::string& token)
    {
        QFile file(tokenFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(q(token + "\n"));
    }
    // The helper's own token file, kept apart from the engine's working folder.
    QString helperTokenFile()
    {
        QFile file(base.filePath("helper-token"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(q(kToken));
        return file.fileName();
    }

private slots:
    void initTestCase()
    {
        void* handle = ::dlopen(LIBCORE_PATH, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(handle, ::dlerror());
        auto resolve = [&](auto& slot, const char* name) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(handle, name));
            return slot != nullptr;
        };
        QVERIFY(resolve(lib.setupOnce, "setupOnce"));
        QVERIFY(resolve(lib.setup, "setup"));
        QVERIFY(resolve(lib.changeConfigOptions, "changeConfigOptions"));
        QVERIFY(resolve(lib.start, "start"));
        QVERIFY(resolve(lib.stop, "stop"));
        QVERIFY(resolve(lib.restart, "restart"));
        QVERIFY(resolve(lib.startCommandClient, "startCommandClient"));
        QVERIFY(resolve(lib.stopCommandClient, "stopCommandClient"));
        QVERIFY(resolve(lib.urlTest, "urlTest"));

        QVERIFY(base.isValid() && working.isValid() && temp.isValid());
        // Before setupOnce a command client could post nothing: it is refused, not silently dropped.
        for (int command : {1, 13})
            QCOMPARE(q(take(lib.startCommandClient(command, nextPort++))),
                     QByteArray("command client: setupOnce has not been called"));
        lib.setupOnce(&api);
        QCOMPARE(q(setupNow()), QByteArray());
        QVERIFY(QFile(working.filePath("box.log")).size() > 0);
    }

    void init()
    {
        mixedPort = closedPort();
        inbox.clear(kStatusPort);
    }

    void cleanup()
    {
        take(lib.stop());
        take(lib.stopCommandClient(1));
        take(lib.stopCommandClient(13));
        take(lib.changeConfigOptions(Arg("{}")));
        QFile::remove(tokenFile());
        qunsetenv("TAVREL_HELPER_PORT");
    }

    void setupNeedsExistingFolders_data()
    {
        QTest::addColumn<int>("missing");
        QTest::newRow("base") << 0;
        QTest::newRow("working") << 1;
        QTest::newRow("temp") << 2;
    }
    void setupNeedsExistingFolders()
    {
        QFETCH(int, missing);
        std::string dirs[3] = {base.path().toStdString(), working.path().toStdString(), temp.path().toStdString()};
        dirs[missing] = temp.filePath("does-not-exist").toStdString();
        std::string error = take(lib.setup(Arg(dirs[0]), Arg(dirs[1]), Arg(dirs[2]), kStatusPort, 1));
        QVERIFY2(error.find("folder does not exist") != std::string::npos, error.c_str());
        QVERIFY(error.find(dirs[missing]) != std::string::npos);
        QCOMPARE(q(setupNow()), QByteArray());
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QByteArray>("expectedPrefix");
        QTest::newRow("options not JSON") << 0 << QByteArray("{\"region\":") << QByteArray("invalid options: ");
        QTest::newRow("options empty") << 0 << QByteArray("") << QByteArray("invalid options: ");
        QTest::newRow("options not an object") << 0 << QByteArray("[1,2]") << QByteArray("invalid options: ");
        QTest::newRow("options valid") << 0 << QByteArray(R"({"region":"cn","mixed-port":13334})") << QByteArray();
        QTest::newRow("command 7 start") << 1 << QByteArray() << QByteArray("unknown command: 7");
        QTest::newRow("command 7 stop") << 2 << QByteArray() << QByteArray("unknown command: 7");
        QTest::newRow("url test unknown group")
            << 3 << QByteArray("nope") << QByteArray("outbound group not found: nope");
    }
    void failureTexts()
    {
        QFETCH(int, call);
        QFETCH(QByteArray, argument);
        QFETCH(QByteArray, expectedPrefix);
        std::string result = call == 0 ? take(lib.changeConfigOptions(Arg(argument.toStdString())))
            : call == 1                ? take(lib.startCommandClient(7, nextPort++))
            : call == 2                ? take(lib.stopCommandClient(7))
                                       : take(lib.urlTest(Arg(argument.toStdString())));
        QVERIFY2(q(result).startsWith(expectedPrefix), result.c_str());
        QCOMPARE(result.empty(), expectedPrefix.isEmpty());
    }

    void startStopStatusSequence()
    {
        QCOMPARE(q(startWith(writeConfig(mixedPort))), QByteArray());
        QCOMPARE(q(inbox.nextText(kStatusPort)), QByteArray(R"({"status":"Starting"})"));
        QCOMPARE(q(inbox.nextText(kStatusPort)), QByteArray(R"({"status":"Started"})"));
        QVERIFY(connectLoopback(mixedPort) >= 0);

        QVERIFY(!take(lib.start(Arg(writeConfig(mixedPort)), 0)).empty()); // already started

        QCOMPARE(q(take(lib.restart(Arg(writeConfig(mixedPort)), 1))), QByteArray());
        QCOMPARE(q(inbox.nextText(kStatusPort)), QByteArray(R"({"status":"Stopping"})"));
        QCOMPARE(q(inbox.nextText(kStatusPort)), q(kStopped));
        QCOMPARE(q(inbox.nextText(kStatusPort)), QByteArray(R"({"status":"Starting"})"));
        QCOMPARE(q(inbox.nextText(kStatusPort)), QByteArray(R"({"status":"Started"})"));

        QCOMPARE(q(take(lib.stop())), QByteArray());
        QCOMPARE(q(inbox.nextText(kStatusPort)), QByteArray(R"({"status":"Stopping"})"));
        QCOMPARE(q(inbox.nextText(kStatusPort)), q(kStopped));
        QCOMPARE(connectLoopback(mixedPort), -1);

        // Stopping a stopped engine answers with the words the client reads as "already stopped"
        // and repeats only the Stopped status.
        QCOMPARE(q(take(lib.stop())), QByteArray("instance not started"));
        QCOMPARE(q(inbox.nextText(kStatusPort)), q(kStopped));
        QCOMPARE(q(inbox.nextText(kStatusPort, 200)), QByteArray("<none>"));
    }

    void startFailures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("alert");
        QTest::addColumn<QByteArray>("messagePart");
        QTest::newRow("missing file") << 0 << QByteArray("EmptyConfiguration") << QByteArray("read config: open ");
        QTest::newRow("invalid JSON") << 1 << QByteArray("EmptyConfiguration") << QByteArray("decode config: ");
        QTest::newRow("bad listen port") << 2 << QByteArray("EmptyConfiguration") << QByteArray("listen_port");
        QTest::newRow("port in use") << 3 << QByteArray("StartService") << QByteArray("address already in use");
    }
    void startFailures()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, alert);
        QFETCH(QByteArray, messagePart);
        int occupied = kind == 3 ? listenLoopback(mixedPort) : -1;
        std::string path = kind == 0 ? temp.filePath("missing.json").toStdString()
            : kind == 1              ? writeFile("bad.json", "{\"inbounds\": [")
            : kind == 2              ? writeFile("port.json", R"({"inbounds":[{"type":"mixed","listen_port":70000}]})")
                                     : writeConfig(mixedPort);
        std::string error = startWith(path);
        if (occupied >= 0) ::close(occupied);
        QVERIFY2(q(error).contains(messagePart), error.c_str());
        QCOMPARE(q(inbox.nextText(kStatusPort)), QByteArray(R"({"status":"Starting"})"));
        json stopped = json::parse(inbox.nextText(kStatusPort));
        QCOMPARE(q(stopped.dump()),
                 q(json{{"status", "Stopped"}, {"alert", alert.toStdString()}, {"message", error}}.dump()));
        // A failed start leaves the engine stopped and able to start.
        QCOMPARE(q(startWith(writeConfig(closedPort()))), QByteArray());
    }

    void tunnels_data()
    {
        QTest::addColumn<Tunnel>("tunnel");
        QTest::newRow("HTTP CONNECT") << Tunnel::HttpConnect;
        QTest::newRow("SOCKS5 IPv4") << Tunnel::Socks5Ipv4;
        QTest::newRow("SOCKS5 domain name") << Tunnel::Socks5Domain;
        QTest::newRow("plain HTTP forward") << Tunnel::HttpForward;
    }
    void tunnels()
    {
        QFETCH(Tunnel, tunnel);
        EchoServer echo;
        QCOMPARE(q(startWith(writeConfig(mixedPort))), QByteArray());
        int fd = connectLoopback(mixedPort);
        QVERIFY(fd >= 0);
        const std::string target = "127.0.0.1:" + std::to_string(echo.port());
        switch (tunnel) {
        case Tunnel::HttpConnect:
            sendText(fd, "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
            QVERIFY(q(receiveUntil(fd, "\r\n\r\n")).startsWith("HTTP/1.1 200 "));
            break;
        case Tunnel::Socks5Ipv4:
        case Tunnel::Socks5Domain:
            sendText(fd, std::string("\x05\x01\x00", 3));
            QCOMPARE(q(receive(fd, 2)), QByteArray("\x05\x00", 2));
            sendText(fd,
                     tunnel == Tunnel::Socks5Ipv4 ? socksRequest(1, ipv4Bytes("127.0.0.1"), echo.port())
                                                  : socksRequest(3, "localhost", echo.port()));
            QCOMPARE(q(receive(fd, 10)).left(2), QByteArray("\x05\x00", 2));
            break;
        case Tunnel::HttpForward: {
            sendText(fd,
                     "GET http://" + target + "/path?q=1 HTTP/1.1\r\nHost: " + target
                         + "\r\nProxy-Connection: keep-alive\r\nAccept: */*\r\n\r\n");
            // The echo server returns the request as the origin received it.
            QByteArray seen = q(receiveUntil(fd, "\r\n\r\n"));
            QVERIFY2(seen.startsWith("GET /path?q=1 HTTP/1.1\r\n"), seen.constData());
            QVERIFY(seen.contains("\r\nAccept: */*\r\n"));
            QVERIFY(seen.contains("\r\nConnection: close\r\n"));
            QVERIFY(!seen.contains("Proxy-Connection"));
            break;
        }
        }
        const std::string payload(20000, 'x');
        sendText(fd, payload);
        QCOMPARE(receive(fd, payload.size()).size(), payload.size());
        ::close(fd);
    }

    // The proxy's threads sleep until there is something to do; stop() must still reach each
    // one wherever it waits, and close its client.
    void stopEndsWaitingConnections_data()
    {
        QTest::addColumn<bool>("handshakeDone");
        QTest::newRow("idle tunnel") << true;
        QTest::newRow("handshake half sent") << false;
    }
    void stopEndsWaitingConnections()
    {
        QFETCH(bool, handshakeDone);
        EchoServer echo;
        QCOMPARE(q(startWith(writeConfig(mixedPort))), QByteArray());
        int fd = connectLoopback(mixedPort);
        QVERIFY(fd >= 0);
        if (handshakeDone) {
            sendText(fd, "CONNECT 127.0.0.1:" + std::to_string(echo.port()) + " HTTP/1.1\r\n\r\n");
            QVERIFY(q(receiveUntil(fd, "\r\n\r\n")).startsWith("HTTP/1.1 200 "));
        } else {
            sendText(fd, "CONNECT 127.0.0.1:");
        }
        // Far below the 30 s handshake limit: a thread that missed the stop would hold it up.
        auto stopping = std::async(std::launch::async, [this] { return take(lib.stop()); });
        QCOMPARE(stopping.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        QCOMPARE(q(stopping.get()), QByteArray());
        // Closed, not timed out (SO_RCVTIMEO 5 s); bytes the proxy had not read yet make it a reset.
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        QVERIFY2(got == 0 || (got < 0 && errno == ECONNRESET), std::strerror(errno));
        ::close(fd);
    }

    void unreachableDestinations_data()
    {
        QTest::addColumn<bool>("socks");
        QTest::newRow("HTTP CONNECT answers 502") << false;
        QTest::newRow("SOCKS5 answers connection refused") << true;
    }
    void unreachableDestinations()
    {
        QFETCH(bool, socks);
        QCOMPARE(q(startWith(writeConfig(mixedPort))), QByteArray());
        int fd = connectLoopback(mixedPort);
        uint16_t closed = closedPort();
        if (socks) {
            sendText(fd, std::string("\x05\x01\x00", 3) + socksRequest(1, ipv4Bytes("127.0.0.1"), closed));
            QCOMPARE(q(receive(fd, 12)).mid(2, 2), QByteArray("\x05\x05", 2));
        } else {
            sendText(fd, "CONNECT 127.0.0.1:" + std::to_string(closed) + " HTTP/1.1\r\n\r\n");
            QVERIFY(q(receiveUntil(fd, "\r\n\r\n")).startsWith("HTTP/1.1 502 "));
        }
        ::close(fd);
    }

    void statistics()
    {
        const long long port = nextPort++;
        QCOMPARE(q(take(lib.startCommandClient(1, port))), QByteArray());
        QCOMPARE(
            q(inbox.nextText(port)),
            QByteArray(
                R"({"connections-in":0,"connections-out":0,"uplink":0,"downlink":0,"uplink-total":0,"downlink-total":0})"));

        EchoServer echo;
        QCOMPARE(q(startWith(writeConfig(mixedPort))), QByteArray());
        int fd = connectLoopback(mixedPort);
        sendText(fd, "CONNECT 127.0.0.1:" + std::to_string(echo.port()) + " HTTP/1.1\r\n\r\n");
        receiveUntil(fd, "\r\n\r\n");
        sendText(fd, std::string(5000, 'y'));
        QCOMPARE(receive(fd, 5000).size(), size_t(5000));

        json stats;
        for (int i = 0; i < 4; ++i) { // the first message after start may predate the traffic
            stats = json::parse(inbox.nextText(port, 3000));
            if (stats["downlink-total"] == 5000) break;
        }
        QStringList keys;
        for (auto& [key, value] : stats.items()) keys << QString::fromStdString(key);
        QCOMPARE(
            keys,
            QStringList({"connections-in", "connections-out", "uplink", "downlink", "uplink-total", "downlink-total"}));
        QCOMPARE(stats["connections-in"].get<int>(), 1);
        QCOMPARE(stats["connections-out"].get<int>(), 1);
        QCOMPARE(stats["uplink-total"].get<int>(), 5000);
        QCOMPARE(stats["downlink-total"].get<int>(), 5000);
        ::close(fd);

        // Stopping resets the figures; stopping the client ends its messages at once. Once a
        // call that changes what clients see has returned, messages built before it are delivered.
        take(lib.stop());
        inbox.clear(port);
        QCOMPARE(json::parse(inbox.nextText(port, 3000))["uplink-total"].get<int>(), 0);
        QCOMPARE(q(take(lib.stopCommandClient(1))), QByteArray());
        inbox.clear(port);
        QCOMPARE(q(inbox.nextText(port, 1500)), QByteArray("<none>"));
    }

    void activeGroupsAndUrlTest()
    {
        const long long port = nextPort++;
        QCOMPARE(q(take(lib.startCommandClient(13, port))), QByteArray());
        QCOMPARE(q(inbox.nextText(port)), QByteArray("[]"));

        // The selector's default "auto" is no outbound of the document: the engine supplies it.
        EchoServer reachable;
        const uint16_t closed = closedPort();
        json outbounds = json::array({
            {{"type", "selector"}, {"tag", "select"}, {"outbounds", {"auto-1", "auto-2"}}, {"default", "auto"}},
            {{"type", "direct"}, {"tag", "direct"}},
            {{"type", "URLTest"}, {"tag", "fast"}, {"outbounds", {"auto-1", "ghost", "auto-2"}}},
            {{"type", "vless"}, {"tag", "auto-1"}, {"server", "127.0.0.1"}, {"server_port", closed}},
            {{"type", "trojan"}, {"tag", "auto-2"}, {"server", "127.0.0.1"}, {"server_port", reachable.port()}},
        });
        QCOMPARE(q(startWith(writeConfig(mixedPort, outbounds))), QByteArray());
        std::map<std::string, int> delays;
        auto item = [&](const char* tag, const char* type) {
            return json{{"tag", tag}, {"type", type}, {"url-test-delay", delays[tag]}};
        };
        auto groups = [&](const char* autoSelected, const char* fastSelected) {
            return json::array(
                       {{{"tag", "select"},
                         {"type", "selector"},
                         {"selected", "auto"},
                         {"items", {item("auto", "urltest"), item("auto-1", "vless"), item("auto-2", "trojan")}}},
                        {{"tag", "auto"},
                         {"type", "urltest"},
                         {"selected", autoSelected},
                         {"items", {item("auto-1", "vless"), item("auto-2", "trojan")}}},
                        {{"tag", "fast"},
                         {"type", "urltest"},
                         {"selected", fastSelected},
                         {"items", {item("auto-1", "vless"), item("ghost", "unknown"), item("auto-2", "trojan")}}}})
                .dump();
        };
        QCOMPARE(q(inbox.nextText(port)), q(groups("auto-1", "auto-1")));

        // Testing "auto" measures its members and follows the fastest; "fast" keeps its choice.
        // Each change sends the list once: nothing else arrives in between.
        QCOMPARE(q(take(lib.urlTest(Arg("auto")))), QByteArray());
        json tested = json::parse(inbox.nextText(port));
        const int delay = tested[1]["items"][1]["url-test-delay"];
        QVERIFY2(delay >= 1 && delay <= 65000, std::to_string(delay).c_str());
        // The selector's member "auto" reports the delay of the member it now selects.
        delays = {{"auto-1", 65535}, {"auto-2", delay}, {"auto", delay}};
        QCOMPARE(q(tested.dump()), q(groups("auto-2", "auto-1")));

        QCOMPARE(q(take(lib.urlTest(Arg("fast")))), QByteArray());
        tested = json::parse(inbox.nextText(port));
        const int again = tested[2]["items"][2]["url-test-delay"];
        delays = {{"auto-1", 65535}, {"auto-2", again}, {"ghost", 65535}, {"auto", again}};
        QCOMPARE(q(tested.dump()), q(groups("auto-2", "auto-2")));

        // Testing the selector measures its member "auto" through the member that one selects.
        QCOMPARE(q(take(lib.urlTest(Arg("select")))), QByteArray());
        tested = json::parse(inbox.nextText(port));
        const int viaAuto = tested[0]["items"][0]["url-test-delay"];
        QVERIFY2(viaAuto >= 1 && viaAuto <= 65000, std::to_string(viaAuto).c_str());
        QCOMPARE(viaAuto, tested[0]["items"][2]["url-test-delay"].get<int>());

        take(lib.stop());
        QCOMPARE(q(inbox.nextText(port)), QByteArray("[]"));
        // An unchanged list is not sent again.
        QCOMPARE(q(inbox.nextText(port, 1500)), QByteArray("<none>"));
        QCOMPARE(q(take(lib.urlTest(Arg("auto")))), QByteArray("outbound group not found: auto"));
    }

    // Only a default that names no outbound at all is supplied as a group.
    void selectorDefaults_data()
    {
        QTest::addColumn<QByteArray>("outbounds");
        QTest::addColumn<QByteArray>("expected"); // tag(selected)=members; ...
        const QByteArray nodes =
            R"({"type":"vless","tag":"n1"},{"type":"vless","tag":"n2"},{"type":"direct","tag":"direct"})";
        QTest::newRow("default names no outbound")
            << R"([{"type":"selector","tag":"select","outbounds":["n1","n2"],"default":"auto"},)" + nodes + "]"
            << QByteArray("select(auto)=auto,n1,n2; auto(n1)=n1,n2");
        QTest::newRow("default is a member")
            << R"([{"type":"selector","tag":"select","outbounds":["n1","n2"],"default":"n2"},)" + nodes + "]"
            << QByteArray("select(n2)=n1,n2");
        QTest::newRow("default is an outbound outside the group")
            << R"([{"type":"selector","tag":"select","outbounds":["n1","n2"],"default":"direct"},)" + nodes + "]"
            << QByteArray("select(n1)=n1,n2");
        QTest::newRow("default is a group defined later")
            << R"([{"type":"selector","tag":"select","outbounds":["auto","n1"],"default":"auto"},)"
               R"({"type":"urltest","tag":"auto","outbounds":["n1","n2"]},)"
                + nodes + "]"
            << QByteArray("select(auto)=auto,n1; auto(n1)=n1,n2");
        QTest::newRow("no default") << R"([{"type":"selector","tag":"select","outbounds":["n1","n2"]},)" + nodes + "]"
                                    << QByteArray("select(n1)=n1,n2");
        QTest::newRow("an urltest group's missing default is not supplied")
            << R"([{"type":"urltest","tag":"fast","outbounds":["n1","n2"],"default":"auto"},)" + nodes + "]"
            << QByteArray("fast(n1)=n1,n2");
        QTest::newRow("selector without members")
            << R"([{"type":"selector","tag":"select","outbounds":[],"default":"auto"},)" + nodes + "]"
            << QByteArray("select(auto)=auto; auto()=");
    }
    void selectorDefaults()
    {
        QFETCH(QByteArray, outbounds);
        QFETCH(QByteArray, expected);
        const long long port = nextPort++;
        QCOMPARE(q(startWith(writeConfig(mixedPort, json::parse(outbounds.toStdString())))), QByteArray());
        QCOMPARE(q(take(lib.startCommandClient(13, port))), QByteArray());
        QStringList seen;
        for (const json& group : json::parse(inbox.nextText(port))) {
            QStringList members;
            for (const json& m : group["items"]) members << QString::fromStdString(m["tag"]);
            seen << QString::fromStdString(group["tag"].get<std::string>() + "(" + group["selected"].get<std::string>()
                                           + ")=")
                    + members.join(',');
        }
        QCOMPARE(seen.join("; "), QString::fromUtf8(expected));
    }

    void environmentHooks()
    {
        // Read at setup, so each case sets up again.
        qputenv("LIBCORE_STANDIN_FAIL_START", "内核启动失败");
        qputenv("LIBCORE_STANDIN_START_DELAY_MS", "300");
        qputenv("LIBCORE_STANDIN_NON_TEXT", "13");
        QCOMPARE(q(setupNow()), QByteArray());
        qunsetenv("LIBCORE_STANDIN_FAIL_START");
        qunsetenv("LIBCORE_STANDIN_START_DELAY_MS");
        qunsetenv("LIBCORE_STANDIN_NON_TEXT");

        QElapsedTimer timer;
        timer.start();
        QCOMPARE(QString::fromStdString(startWith(writeConfig(mixedPort))), QStringLiteral("内核启动失败"));
        QVERIFY(timer.elapsed() >= 300);
        inbox.nextText(kStatusPort);
        QCOMPARE(q(inbox.nextText(kStatusPort)),
                 q(json{{"status", "Stopped"}, {"alert", "StartService"}, {"message", "内核启动失败"}}.dump()));

        const long long port = nextPort++;
        take(lib.startCommandClient(13, port));
        auto first = inbox.next(port);
        QVERIFY(first && !first->isText);
        QCOMPARE(q(inbox.nextText(port)), QByteArray("[]"));

        QCOMPARE(q(setupNow()), QByteArray());
        QCOMPARE(q(startWith(writeConfig(mixedPort))), QByteArray());
    }

    void tunServiceThroughTheHelper()
    {
        const uint16_t helperPort = closedPort();
        qputenv("TAVREL_HELPER_PORT", QByteArray::number(helperPort));
        Helper helper(base.path(), helperTokenFile(), helperPort);
        QVERIFY(helper.waitReady());
        writeToken(kToken);
        QCOMPARE(q(take(lib.changeConfigOptions(Arg(kTunOptions)))), QByteArray());

        const std::string config = writeConfig(mixedPort);
        QCOMPARE(q(startWith(config)), QByteArray());
        QCOMPARE(q(inbox.nextText(kStatusPort)), QByteArray(R"({"status":"Starting"})"));
        QCOMPARE(q(inbox.nextText(kStatusPort)), QByteArray(R"({"status":"Started"})"));
        // The helper holds the TUN inbound of the configuration, exactly as written there.
        json status = helperCall(helperPort, kToken, "status");
        QCOMPARE(q(status["tun"]["options"].dump()), q(json{{"type", "tun"}, {"tag", "tun-in"}}.dump()));

        QCOMPARE(q(take(lib.restart(Arg(config), 0))), QByteArray());
        QVERIFY(helperCall(helperPort, kToken, "status")["tun"].is_object());
        QCOMPARE(q(take(lib.stop())), QByteArray());
        QVERIFY(helperCall(helperPort, kToken, "status")["tun"].is_null());

        // Options that turn the TUN service off since the start keep the stop away from the helper.
        inbox.clear(kStatusPort);
        QCOMPARE(q(startWith(config)), QByteArray());
        QCOMPARE(q(take(lib.changeConfigOptions(Arg(R"({"enable-tun-service":false})")))), QByteArray());
        QCOMPARE(q(take(lib.stop())), QByteArray());
        QCOMPARE(connectLoopback(mixedPort), -1);
        QVERIFY(helperCall(helperPort, kToken, "status")["tun"].is_object());
        QCOMPARE(q(take(lib.changeConfigOptions(Arg(kTunOptions)))), QByteArray());

        // A helper that has gone away does not keep the engine from stopping. Asleep between
        // requests, the helper still ends on SIGTERM.
        inbox.clear(kStatusPort);
        QCOMPARE(q(startWith(config)), QByteArray());
        QVERIFY(helper.stop());
        QCOMPARE(q(take(lib.stop())), QByteArray());
        inbox.clear(kStatusPort);
        QCOMPARE(q(take(lib.stop())), QByteArray("instance not started"));
        QFile log(working.filePath("box.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        QVERIFY(logged.contains("stop tun service: helper on 127.0.0.1:" + QByteArray::number(helperPort)));
        QVERIFY(!logged.contains(q(kToken)));
    }

    void tunServiceFailures_data()
    {
        QTest::addColumn<TunFault>("fault");
        QTest::addColumn<QByteArray>("messagePart");
        QTest::newRow("helper not running")
            << TunFault::HelperNotRunning << QByteArray(" is not reachable: connection refused");
        QTest::newRow("token refused") << TunFault::WrongToken << QByteArray(" refused the token (unauthorized)");
        QTest::newRow("no token file") << TunFault::NoTokenFile << QByteArray("read helper token: open ");
        QTest::newRow("empty token file") << TunFault::EmptyTokenFile << QByteArray(" is empty");
    }
    void tunServiceFailures()
    {
        QFETCH(TunFault, fault);
        QFETCH(QByteArray, messagePart);
        const uint16_t helperPort = closedPort();
        qputenv("TAVREL_HELPER_PORT", QByteArray::number(helperPort));
        std::optional<Helper> helper;
        if (fault != TunFault::HelperNotRunning) {
            helper.emplace(base.path(), helperTokenFile(), helperPort);
            QVERIFY(helper->waitReady());
        }
        if (fault == TunFault::WrongToken) writeToken(std::string(43, 'A'));
        if (fault == TunFault::EmptyTokenFile) writeToken(" ");
        if (fault == TunFault::HelperNotRunning) writeToken(kToken);
        QCOMPARE(q(take(lib.changeConfigOptions(Arg(kTunOptions)))), QByteArray());

        const std::string error = startWith(writeConfig(mixedPort));
        QVERIFY2(q(error).startsWith("start tun service: ") && q(error).contains(messagePart), error.c_str());
        QCOMPARE(q(inbox.nextText(kStatusPort)), QByteArray(R"({"status":"Starting"})"));
        QCOMPARE(q(inbox.nextText(kStatusPort)),
                 q(json{{"status", "Stopped"}, {"alert", "StartService"}, {"message", error}}.dump()));
        QCOMPARE(connectLoopback(mixedPort), -1); // no half-started engine is left behind
        if (helper) QVERIFY(helperCall(helperPort, kToken, "status")["tun"].is_null());

        // Without the TUN service the same configuration starts.
        QCOMPARE(q(take(lib.changeConfigOptions(Arg(R"({"enable-tun-service":false})")))), QByteArray());
        QCOMPARE(q(startWith(writeConfig(mixedPort))), QByteArray());
    }

    void concurrentCalls()
    {
        const std::string config = writeConfig(
            mixedPort,
            json::array({{{"type", "selector"}, {"tag", "select"}, {"outbounds", {"a"}}},
                         {{"type", "vless"}, {"tag", "a"}, {"server", "127.0.0.1"}, {"server_port", closedPort()}}}));
        std::atomic<int> nullResults{0};
        auto check = [&](char* r) {
            if (!r) ++nullResults;
            std::free(r);
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 25; ++i) {
                    switch ((t + i) % 7) {
                    case 0: check(lib.start(Arg(config), 0)); break;
                    case 1: check(lib.stop()); break;
                    case 2: check(lib.restart(Arg(config), 0)); break;
                    case 3: check(lib.changeConfigOptions(Arg(R"({"region":"other"})"))); break;
                    case 4: check(lib.urlTest(Arg("select"))); break;
                    case 5: check(lib.startCommandClient(i % 2 ? 1 : 13, 5000 + t)); break;
                    case 6: check(lib.stopCommandClient(i % 2 ? 1 : 13)); break;
                    }
                }
            });
        }
        for (auto& t : threads) t.join();
        QCOMPARE(nullResults.load(), 0);

        // Still coherent afterwards: a clean stop, a clean start and a working tunnel.
        const std::string stopped = take(lib.stop());
        QVERIFY2(stopped.empty() || stopped == "instance not started", stopped.c_str());
        inbox.clear(kStatusPort);
        QCOMPARE(q(startWith(config)), QByteArray());
        QCOMPARE(q(inbox.nextText(kStatusPort)), QByteArray(R"({"status":"Starting"})"));
        QCOMPARE(q(inbox.nextText(kStatusPort)), QByteArray(R"({"status":"Started"})"));
        EchoServer echo;
        int fd = connectLoopback(mixedPort);
        sendText(fd, std::string("\x05\x01\x00", 3) + socksRequest(1, ipv4Bytes("127.0.0.1"), echo.port()));
        QCOMPARE(q(receive(fd, 12)).mid(2, 2), QByteArray("\x05\x00", 2));
        sendText(fd, "ping");
        QCOMPARE(q(receive(fd, 4)), QByteArray("ping"));
        ::close(fd);
    }
};

QTEST_GUILESS_MAIN(TestLibcoreStandin)
#include "tst_libcore_standin.moc"
