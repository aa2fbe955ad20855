#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

#include "app/core/widgets/action_gate.h"
#include "base/di/container.h"
#include "app/feature/vip/model/product_config_model.h"

namespace tavrel::vip {

/// What a tap on a contact row does.
enum class ContactAction { email, website };

/// One contact row of the drawer.
struct ContactRow {
    QString label;
    /// What the row shows.
    QString display;
    /// What copying puts on the clipboard (and what a tap opens).
    QString value;
    /// The hover hint.
    QString hint;
    ContactAction action = ContactAction::email;
    bool operator==(const ContactRow&) const = default;
};

/// The rows for a configuration, in the fixed order, each only with a non-empty trimmed value;
/// none without a configuration.
std::vector<ContactRow> contactRows(const std::optional<ProductConfigModel>& config);
/// The website as shown: trimmed, without a leading "https://" or "http://" (exact case) and
/// trailing "/", cut to 24 characters and "..." when longer.
QString prettyDomain(const QString& address);
/// The address a website row opens: "https://" added unless it starts with "http://" or
/// "https://" (exact case); empty when it does not parse.
QUrl websiteUrl(const QString& address);
/// Whether `address` is a plain e-mail address (one "@", no spaces, no URI delimiters), so a
/// mailto address built from it cannot carry headers, another scheme or parameters.
bool looksLikeEmail(const QString& address);
/// "mailto:" with the address as its path; empty when it does not look like one.
QUrl mailtoUrl(const QString& address);

/// The error toast of a row that could not be opened.
inline const QString kCannotOpenMessage = QStringLiteral("无法打开");

/// The drawer's contact block: follows the product configuration (loading it on first use) and
/// runs the rows' open and copy actions.
class DrawerContactInfoController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The rows: label, display, value, hint, isLink; empty when there is nothing to show.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
public:
    explicit DrawerContactInfoController(QObject* parent = nullptr) : QObject(parent) { }

    QVariantList rows() const;

    /// Opens row `index`: a new mail, or the website in the system browser.
    Q_INVOKABLE void activate(int index);
    /// Copies row `index`'s value; tells "已复制" or "复制失败".
    Q_INVOKABLE void copy(int index);

    void classBegin() override { }
    void componentComplete() override;

signals:
    void rowsChanged();

private:
    void show(const std::optional<ProductConfigModel>& config);

    QPointer<di::Container> m_container;
    di::Subscription m_subscription;
    std::vector<ContactRow> m_rows;
    /// The opens: one for each gesture, none while the system is asked to open one.
    widgets::ActionGate m_openGate;
};

} // namespace tavrel::vip
