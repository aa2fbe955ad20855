#include "tools_hub.h"

#include <QFile>

#include "app/core/identity/app_info.h"
#include <QQmlEngine>

#include "app/core/qml/qml_scope.h"

namespace tavrel::tools {

namespace {
const QString kFallbackTitle = QStringLiteral("Velmora网络工具");
}

std::vector<ToolsHubCard> toolsHubCards()
{
    return {
        {QStringLiteral("HTTP 测试"), QStringLiteral("GET · POST · PUT · DELETE"), QStringLiteral("HTTP"),
         QStringLiteral("#0EA5E9"), QStringLiteral("HttpTestScreen"), false},
        {QStringLiteral("DNS 查询"), QStringLiteral("A · AAAA · CNAME · MX · TXT"), QStringLiteral("DNS"),
         QStringLiteral("#22C55E"), QStringLiteral("DnsTestScreen"), false},
        {QStringLiteral("Ping 测试"), QStringLiteral("延迟 · 丢包率 · 路由追踪"),
         QStringLiteral("assets/icons/ping.svg"), QStringLiteral("#F59E0B"), QStringLiteral("PingTestScreen"), false},
        {QStringLiteral("端口扫描"),
         {},
         QStringLiteral("assets/icons/shield-outline.svg"),
         QStringLiteral("#8B5CF6"),
         QStringLiteral("PortScanScreen"),
         true},
        {QStringLiteral("Whois"),
         {},
         QStringLiteral("assets/icons/menu.svg"),
         QStringLiteral("#EC4899"),
         QStringLiteral("WhoisScreen"),
         true,
         0},
        {QStringLiteral("网络信息"),
         {},
         QStringLiteral("assets/icons/wifi.svg"),
         QStringLiteral("#14B8A6"),
         QStringLiteral("NetworkInfoScreen"),
         true},
        {QStringLiteral("IP 查询"),
         {},
         QStringLiteral("assets/icons/location.svg"),
         QStringLiteral("#0EA5E9"),
         QStringLiteral("WhoisScreen"),
         true,
         1},
    };
}

QString toolsHubPageOf(const ToolsHubCard& card, const std::function<bool(const QString&)>& pageExists)
{
    return pageExists(card.screen) ? card.screen : QStringLiteral("ToolComingSoonPage");
}

ToolsHub::ToolsHub(di::Container* container, QObject* parent)
    : QObject(parent), m_container(container), m_title(kFallbackTitle)
{
    if (!container) return;
    m_appInfo = container->listen(appInfoProvider, [this](const auto&) { updateTitle(); });
    updateTitle();
}

ToolsHub* ToolsHub::create(QQmlEngine* qml, QJSEngine*)
{
    return new ToolsHub(qml::containerOf(qml));
}

QVariantList ToolsHub::cards() const
{
    const auto exists = [](const QString& page) {
        return QFile::exists(QStringLiteral(":/Tavrel/App/") + page + QStringLiteral(".qml"));
    };
    QVariantList out;
    for (const ToolsHubCard& card : toolsHubCards())
        out.append(QVariantMap{{QStringLiteral("title"), card.title},
                               {QStringLiteral("subtitle"), card.subtitle},
                               {QStringLiteral("icon"), card.icon},
                               {QStringLiteral("accent"), card.accent},
                               // The accent at 15 %: the icon box's tint.
                               {QStringLiteral("tint"), QStringLiteral("#26") + card.accent.mid(1)},
                               {QStringLiteral("page"), toolsHubPageOf(card, exists)},
                               {QStringLiteral("mini"), card.mini},
                               {QStringLiteral("tab"), card.tab}});
    return out;
}

QVariantList ToolsHub::section(bool mini) const
{
    QVariantList out;
    for (const QVariant& card : cards())
        if (card.toMap().value(QStringLiteral("mini")).toBool() == mini) out.append(card);
    return out;
}

void ToolsHub::updateTitle()
{
    if (!m_container) return;
    const auto info = m_container->read(appInfoProvider).valueOrNull();
    const QString title = info && !info->name.isEmpty() ? info->name : kFallbackTitle;
    if (title == m_title) return;
    m_title = title;
    emit titleChanged();
}

} // namespace tavrel::tools
