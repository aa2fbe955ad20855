// tavrel-backend: the service's HTTPS API, page host and test control interface on loopback.
#include "backend.h"
#include "tls.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <cstdio>
#include <thread>

using namespace tavrel::backend;

namespace {

struct Endpoint {
    QHostAddress address;
    quint16 port = 0;
};

// Loopback only: the control interface has no authentication of its own.
std::optional<Endpoint> parseEndpoint(const QString& text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0) return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    const QHostAddress address(host == u"localhost" ? QStringLiteral("127.0.0.1") : host);
    if (!ok || port > 65535 || address.isNull() || !address.isLoopback()) return std::nullopt;
    return Endpoint{address, quint16(port)};
}

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "tavrel-backend: %s\n", qPrintable(message));
    std::exit(2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrel-backend"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Stand-in for the Tavrel service: HTTPS API hosts, page host and a "
                                                 "control interface for tests, all on loopback."));
    cli.addHelpOption();
    const QCommandLineOption stateDir(QStringLiteral("state-dir"),
                                      QStringLiteral("Folder for the test CA and server certificate (required)."),
                                      QStringLiteral("dir"));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("An API host, repeatable (default 127.0.0.1:0)."),
                                    QStringLiteral("addr:port"));
    const QCommandLineOption pages(QStringLiteral("pages"),
                                   QStringLiteral("The HTTPS page host (default 127.0.0.1:0)."),
                                   QStringLiteral("addr:port"), QStringLiteral("127.0.0.1:0"));
    const QCommandLineOption control(QStringLiteral("control"),
                                     QStringLiteral("The plain-HTTP control interface (default 127.0.0.1:0)."),
                                     QStringLiteral("addr:port"), QStringLiteral("127.0.0.1:0"));
    const QCommandLineOption tools(QStringLiteral("tools"),
                                   QStringLiteral("The HTTPS tools host (default 127.0.0.1:0)."),
                                   QStringLiteral("addr:port"), QStringLiteral("127.0.0.1:0"));
    const QCommandLineOption toolsPlain(QStringLiteral("tools-plain"),
                                        QStringLiteral("The plain-HTTP tools host (default 127.0.0.1:0)."),
                                        QStringLiteral("addr:port"), QStringLiteral("127.0.0.1:0"));
    const QCommandLineOption portFile(QStringLiteral("port-file"),
                                      QStringLiteral("Write the chosen ports here as JSON once listening."),
                                      QStringLiteral("file"));
    const QCommandLineOption hostName(QStringLiteral("host-name"),
                                      QStringLiteral("Extra name for the server certificate, repeatable."),
                                      QStringLiteral("name"));
    const QCommandLineOption appKey(QStringLiteral("app-key"), QStringLiteral("Application key expected in X-App-Key."),
                                    QStringLiteral("key"), QStringLiteral("Tv7Kq2Xr9Lm4Pz8W"));
    const QCommandLineOption responseKey(QStringLiteral("response-key"),
                                         QStringLiteral("16-character response key, also the signing secret."),
                                         QStringLiteral("key"), QStringLiteral("k3v9x2m7q4w8z1p6"));
    const QCommandLineOption plain(QStringLiteral("plain"), QStringLiteral("Send \"data\" unencrypted."));
    const QCommandLineOption exitWithStdin(
        QStringLiteral("exit-with-stdin"),
        QStringLiteral("Exit when standard input closes (the starting process ended)."));
    cli.addOptions({stateDir, listen, pages, control, tools, toolsPlain, portFile, hostName, appKey, responseKey, plain,
                    exitWithStdin});
    cli.process(app);

    if (cli.isSet(exitWithStdin)) {
        // A test that crashes cannot kill us; its end closes our stdin pipe instead.
        std::thread([] {
            char buffer[256];
            while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) { }
            std::_Exit(0);
        }).detach();
    }

    if (!cli.isSet(stateDir)) fail(QStringLiteral("--state-dir is required"));
    Config config;
    config.appKey = cli.value(appKey).toUtf8();
    config.responseKey = cli.value(responseKey).toUtf8();
    config.plain = cli.isSet(plain);
    if (config.responseKey.size() != 16) fail(QStringLiteral("--response-key must be 16 bytes"));
    if (config.appKey.trimmed().isEmpty()) fail(QStringLiteral("--app-key must not be empty"));

    const auto tls = prepareTls(cli.value(stateDir), cli.values(hostName));
    if (!tls) fail(tls.error());
    config.caFile = tls->caFile;
    config.hostNames = QStringList{QStringLiteral("localhost"), QStringLiteral("127.0.0.1")} + cli.values(hostName);

    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setLocalCertificate(tls->certificate);
    ssl.setPrivateKey(tls->key);
    ssl.setPeerVerifyMode(QSslSocket::VerifyNone); // clients present no certificate

    Backend backend(config, ssl);
    QString error;
    if (!backend.openStore(QDir(cli.value(stateDir)).filePath(QStringLiteral("store.json")), error)) fail(error);
    const auto endpoint = [&](const QString& text) {
        const auto e = parseEndpoint(text);
        if (!e) fail(QStringLiteral("not a loopback address:port: %1").arg(text));
        return *e;
    };
    const QStringList apiHosts = cli.isSet(listen) ? cli.values(listen) : QStringList{QStringLiteral("127.0.0.1:0")};
    for (const QString& text : apiHosts) {
        const Endpoint e = endpoint(text);
        if (!backend.addApiHost(e.address, e.port, error))
            fail(QStringLiteral("cannot listen on %1: %2").arg(text, error));
    }
    const Endpoint pagesAt = endpoint(cli.value(pages)), controlAt = endpoint(cli.value(control));
    if (!backend.startPages(pagesAt.address, pagesAt.port, error))
        fail(QStringLiteral("cannot listen on %1: %2").arg(cli.value(pages), error));
    if (!backend.startControl(controlAt.address, controlAt.port, error))
        fail(QStringLiteral("cannot listen on %1: %2").arg(cli.value(control), error));
    const Endpoint toolsAt = endpoint(cli.value(tools)), toolsPlainAt = endpoint(cli.value(toolsPlain));
    if (!backend.startTools(toolsAt.address, toolsAt.port, true, error))
        fail(QStringLiteral("cannot listen on %1: %2").arg(cli.value(tools), error));
    if (!backend.startTools(toolsPlainAt.address, toolsPlainAt.port, false, error))
        fail(QStringLiteral("cannot listen on %1: %2").arg(cli.value(toolsPlain), error));

    const std::string ports = backend.ports().dump(2);
    if (cli.isSet(portFile)) {
        QSaveFile f(cli.value(portFile));
        if (!f.open(QIODevice::WriteOnly) || f.write(ports.c_str(), qint64(ports.size())) != qint64(ports.size())
            || !f.commit())
            fail(QStringLiteral("cannot write %1").arg(cli.value(portFile)));
    }
    std::fprintf(stderr, "tavrel-backend: ready %s\n", backend.ports().dump().c_str());
    return app.exec();
}
