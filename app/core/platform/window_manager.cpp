#include "window_manager.h"

#include <QMetaMethod>

#include "base/platform/clipboard.h"
#include "app/core/platform/method_channel.h"

namespace tavrel::platform {

namespace {
QVariantMap sizeArguments(QSize size)
{
    return {{QStringLiteral("width"), size.width()}, {QStringLiteral("height"), size.height()}};
}

QString sizeText(QSize size)
{
    return QString::number(size.width()) + "x" + QString::number(size.height());
}
} // namespace

ChannelWindowManager::ChannelWindowManager(vespral::BinaryMessenger* messenger)
    : m_messenger(messenger ? messenger : engineMessenger())
{
    if (!m_messenger) return;
    QPointer<ChannelWindowManager> self(this);
    m_messenger->setMethodCallHandler(
        QLatin1String(kWindowManagerEventsChannel),
        [self](const QString& method, const QVariant& arguments, std::function<void(vespral::MethodReply)> reply) {
            const QString event = arguments.toMap().value("eventName").toString();
            if (self && method == QLatin1String("onEvent") && event == QLatin1String("close"))
                emit self->closeRequested();
            if (method == QLatin1String("onEvent") && event == QLatin1String(kWindowManagerQuitEvent)) {
                // The host ends the program itself when nothing here will quit it (start-up has
                // not yet taken the window over).
                if (!self || !self->isSignalConnected(QMetaMethod::fromSignal(&WindowManager::quitRequested)))
                    return reply(vespral::MethodReply::error(QStringLiteral("unhandled"),
                                                             QStringLiteral("nothing quits the program yet")));
                emit self->quitRequested();
            }
            reply(vespral::MethodReply::success({}));
        });
}

ChannelWindowManager::~ChannelWindowManager()
{
    if (m_messenger) m_messenger->setMethodCallHandler(QLatin1String(kWindowManagerEventsChannel), nullptr);
}

QCoro::Task<> ChannelWindowManager::call(QString method, QVariantMap arguments)
{
    co_await callChannelOrThrow(m_messenger, QLatin1String(kWindowManagerChannel), method, arguments);
}

QCoro::Task<> ChannelWindowManager::ensureInitialized()
{
    return call(QStringLiteral("ensureInitialized"));
}

QCoro::Task<> ChannelWindowManager::setTitle(QString title)
{
    return call(QStringLiteral("setTitle"), {{QStringLiteral("title"), title}});
}

QCoro::Task<> ChannelWindowManager::setMinimumSize(QSize size)
{
    return call(QStringLiteral("setMinimumSize"), sizeArguments(size));
}

QCoro::Task<> ChannelWindowManager::setMaximumSize(QSize size)
{
    return call(QStringLiteral("setMaximumSize"), sizeArguments(size));
}

QCoro::Task<> ChannelWindowManager::setSize(QSize size)
{
    return call(QStringLiteral("setSize"), sizeArguments(size));
}

QCoro::Task<> ChannelWindowManager::setResizable(bool resizable)
{
    return call(QStringLiteral("setResizable"), {{QStringLiteral("isResizable"), resizable}});
}

QCoro::Task<> ChannelWindowManager::waitUntilReadyToShow(WindowOptions options)
{
    QVariantMap arguments = sizeArguments(options.size);
    arguments.insert(QStringLiteral("center"), options.center);
    arguments.insert(QStringLiteral("transparentBackground"), options.transparentBackground);
    arguments.insert(QStringLiteral("skipTaskbar"), options.skipTaskbar);
    arguments.insert(QStringLiteral("titleBarStyle"), options.titleBarStyle);
    return call(QStringLiteral("waitUntilReadyToShow"), arguments);
}

QCoro::Task<> ChannelWindowManager::show()
{
    return call(QStringLiteral("show"));
}

QCoro::Task<> ChannelWindowManager::focus()
{
    return call(QStringLiteral("focus"));
}

QCoro::Task<> ChannelWindowManager::hide()
{
    return call(QStringLiteral("hide"));
}

QCoro::Task<> ChannelWindowManager::minimize()
{
    return call(QStringLiteral("minimize"));
}

QCoro::Task<> ChannelWindowManager::setPreventClose(bool prevent)
{
    return call(QStringLiteral("setPreventClose"), {{QStringLiteral("isPreventClose"), prevent}});
}

QCoro::Task<> ChannelWindowManager::destroy()
{
    return call(QStringLiteral("destroy"));
}

QCoro::Task<> FakeWindowManager::record(QString call)
{
    calls << call;
    const QString method = call.section(':', 0, 0);
    if (!failing.isEmpty() && method == failing) throw PlatformError(QStringLiteral("failed"), method + " failed");
    co_return;
}

QCoro::Task<> FakeWindowManager::setTitle(QString t)
{
    co_await record("setTitle:" + t);
    title = t;
}

QCoro::Task<> FakeWindowManager::setMinimumSize(QSize s)
{
    co_await record("setMinimumSize:" + sizeText(s));
    minimumSize = s;
}

QCoro::Task<> FakeWindowManager::setMaximumSize(QSize s)
{
    co_await record("setMaximumSize:" + sizeText(s));
    maximumSize = s;
}

QCoro::Task<> FakeWindowManager::setSize(QSize s)
{
    co_await record("setSize:" + sizeText(s));
    size = s;
}

QCoro::Task<> FakeWindowManager::setResizable(bool r)
{
    co_await record(QStringLiteral("setResizable:") + (r ? "true" : "false"));
    resizable = r;
}

QCoro::Task<> FakeWindowManager::waitUntilReadyToShow(WindowOptions options)
{
    co_await record("waitUntilReadyToShow:" + sizeText(options.size) + (options.center ? ":center" : ""));
    shownWith = options;
    size = options.size;
}

QCoro::Task<> FakeWindowManager::show()
{
    co_await record(QStringLiteral("show"));
    visible = true;
    minimized = false;
}

QCoro::Task<> FakeWindowManager::focus()
{
    co_await record(QStringLiteral("focus"));
    focused = true;
}

QCoro::Task<> FakeWindowManager::hide()
{
    co_await record(QStringLiteral("hide"));
    visible = false;
    focused = false;
}

QCoro::Task<> FakeWindowManager::minimize()
{
    co_await record(QStringLiteral("minimize"));
    minimized = true;
    focused = false;
}

QCoro::Task<> FakeWindowManager::setPreventClose(bool prevent)
{
    co_await record(QStringLiteral("setPreventClose:") + (prevent ? "true" : "false"));
    preventClose = prevent;
}

QCoro::Task<> FakeWindowManager::destroy()
{
    co_await record(QStringLiteral("destroy"));
    destroyed = true;
    visible = false;
}

void FakeWindowManager::pressClose()
{
    if (preventClose) {
        emit closeRequested();
    } else {
        destroyed = true;
        visible = false;
    }
}

const di::Provider<std::shared_ptr<WindowManager>>
    windowManagerProvider("windowManagerProvider", [](di::Ref&) -> std::shared_ptr<WindowManager> {
        return std::make_shared<ChannelWindowManager>();
    });

} // namespace tavrel::platform
