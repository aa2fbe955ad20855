#include "drawer_contact_info_controller.h"

#include <QRegularExpression>

#include "base/platform/url_launcher.h"
#include "app/core/qml/qml_scope.h"
#include "app/core/share/share_service.h"
#include "app/core/toast/toast.h"
#include "app/feature/vip/notifier/product_config.h"
#include "base/logging/logger.h"
#include "base/async/latch.h"
#include "base/time/container_clock.h"

namespace tavrel::vip {

namespace {
const QString kMailHint = QStringLiteral("点击发送邮件 · 长按或点复制按钮复制");
const QString kWebHint = QStringLiteral("点击访问 · 长按或点复制按钮复制");
constexpr int kDomainDisplayLength = 24;
} // namespace

std::vector<ContactRow> contactRows(const std::optional<ProductConfigModel>& config)
{
    std::vector<ContactRow> rows;
    if (!config) return rows;
    const QString customer = config->customerEmail.trimmed();
    const QString company = config->companyEmail.trimmed();
    const QString website = config->officialAddress.trimmed();
    if (!customer.isEmpty())
        rows.push_back({QStringLiteral("客服邮箱"), customer, customer, kMailHint, ContactAction::email});
    if (!company.isEmpty())
        rows.push_back({QStringLiteral("公司邮箱"), company, company, kMailHint, ContactAction::email});
    if (!website.isEmpty())
        rows.push_back({QStringLiteral("官网"), prettyDomain(website), website, kWebHint, ContactAction::website});
    return rows;
}

QString prettyDomain(const QString& address)
{
    QString s = address.trimmed();
    if (s.startsWith(QStringLiteral("https://"))) s.remove(0, 8);
    else if (s.startsWith(QStringLiteral("http://"))) s.remove(0, 7);
    while (s.endsWith(u'/')) s.chop(1);
    if (s.size() <= kDomainDisplayLength) return s;
    return s.left(kDomainDisplayLength) + QStringLiteral("...");
}

QUrl websiteUrl(const QString& address)
{
    QString s = address;
    if (!s.startsWith(QStringLiteral("http://")) && !s.startsWith(QStringLiteral("https://")))
        s.prepend(QStringLiteral("https://"));
    const QUrl url(s, QUrl::TolerantMode);
    return url.isValid() ? url : QUrl();
}

bool looksLikeEmail(const QString& address)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^[A-Za-z0-9._%+\-]+@[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9\-]*[A-Za-z0-9])?)+$)"));
    return pattern.match(address).hasMatch();
}

QUrl mailtoUrl(const QString& address)
{
    if (!looksLikeEmail(address)) return QUrl();
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address);
    return url;
}

void DrawerContactInfoController::componentComplete()
{
    m_container = qml::containerOf(this);
    if (!m_container) return;
    m_subscription = m_container->listen(
        productConfigNotifierProvider, [this](const std::optional<ProductConfigModel>& config) { show(config); }, true);
}

void DrawerContactInfoController::show(const std::optional<ProductConfigModel>& config)
{
    auto next = contactRows(config);
    if (next == m_rows) return;
    m_rows = std::move(next);
    emit rowsChanged();
}

QVariantList DrawerContactInfoController::rows() const
{
    QVariantList out;
    for (const auto& row : m_rows)
        out << QVariantMap{{"label", row.label},
                           {"display", row.display},
                           {"value", row.value},
                           {"hint", row.hint},
                           {"isLink", row.action == ContactAction::website}};
    return out;
}

namespace {

QCoro::Task<> launch(std::shared_ptr<platform::UrlLauncher> launcher, QUrl url, bool web)
{
    bool opened = false;
    try {
        if (launcher && web) opened = co_await platform::launchWebUrl(launcher, url);
        else if (launcher) opened = co_await launcher->launch(url);
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::app().warning(QStringLiteral("opening a contact failed: ")
                                       + QString::fromStdString(describeError(std::current_exception())));
    }
    if (!opened) Toast::error(kCannotOpenMessage);
}

} // namespace

void DrawerContactInfoController::activate(int index)
{
    if (index < 0 || index >= int(m_rows.size()) || !m_container) return;
    auto ticket = m_openGate.enter(clockOf(m_container));
    if (!ticket) return;
    const ContactRow row = m_rows[std::size_t(index)];
    std::shared_ptr<platform::UrlLauncher> launcher;
    try {
        launcher = m_container->read(platform::urlLauncherProvider);
    } catch (...) {
        rethrowIfAbandoned();
        logging::Logger::named("DrawerContactInfoController").caught(QStringLiteral("no URL launcher"));
    }
    switch (row.action) {
    case ContactAction::email: {
        const QUrl url = mailtoUrl(row.value);
        if (url.isEmpty()) {
            Toast::error(kCannotOpenMessage);
            return;
        }
        widgets::ActionGate::holdDuring(std::move(ticket), launch(launcher, url, false));
        return;
    }
    case ContactAction::website: {
        const QUrl url = websiteUrl(row.value);
        if (url.isEmpty()) {
            Toast::error(kCannotOpenMessage);
            return;
        }
        if (!platform::isWebUrl(url)) {
            Toast::error(platform::refusedUrlMessage());
            return;
        }
        widgets::ActionGate::holdDuring(std::move(ticket), launch(launcher, url, true));
        return;
    }
    }
}

void DrawerContactInfoController::copy(int index)
{
    if (index < 0 || index >= int(m_rows.size())) return;
    ShareService::copyWithToast(m_rows[std::size_t(index)].value, this, QStringLiteral("已复制"),
                                QStringLiteral("DrawerContactInfoController"));
}

} // namespace tavrel::vip
