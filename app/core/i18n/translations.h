#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/di/container.h"
#include "app/core/preferences/locale_preferences.h"

namespace tavrel {

/// Flat texts of one locale: dotted key and text, in table order.
using TranslationMap = std::vector<std::pair<QString, QString>>;

/// The Chinese or English texts of the whole table.
TranslationMap translationMap(AppLocale locale);

// One getter per key of a group; the getter is named by the key's last segment.
#define TAVREL_TEXT(getter, key)                                                                                       \
    QString getter() const                                                                                             \
    {                                                                                                                  \
        return translationText(m_tree, QStringLiteral(key));                                                           \
    }

class Translations;
/// `tree`'s text of `key` (the groups' getters read through this).
QString translationText(const Translations* tree, const QString& key);

/// `common.*`.
class TranslationsCommon {
public:
    explicit TranslationsCommon(const Translations* tree) : m_tree(tree) { }
    TAVREL_TEXT(confirm, "common.confirm")
    TAVREL_TEXT(cancel, "common.cancel")
    TAVREL_TEXT(ok, "common.ok")
    TAVREL_TEXT(back, "common.back")
    TAVREL_TEXT(next, "common.next")
    TAVREL_TEXT(done, "common.done")
    TAVREL_TEXT(save, "common.save")
    /// `common.delete` (a C++ keyword, hence the underscore).
    TAVREL_TEXT(delete_, "common.delete")
    TAVREL_TEXT(edit, "common.edit")
    TAVREL_TEXT(retry, "common.retry")
    TAVREL_TEXT(loading, "common.loading")
    TAVREL_TEXT(success, "common.success")
    TAVREL_TEXT(error, "common.error")
    TAVREL_TEXT(warning, "common.warning")

private:
    const Translations* m_tree;
};

/// `desktopConnectionError.*`: the connection-error notice.
class TranslationsDesktopConnectionError {
public:
    explicit TranslationsDesktopConnectionError(const Translations* tree) : m_tree(tree) { }
    TAVREL_TEXT(title, "desktopConnectionError.title")
    TAVREL_TEXT(helperMissing, "desktopConnectionError.helperMissing")
    TAVREL_TEXT(helperUnreadable, "desktopConnectionError.helperUnreadable")
    TAVREL_TEXT(helperInvalidFormat, "desktopConnectionError.helperInvalidFormat")
    TAVREL_TEXT(helperIncompatible, "desktopConnectionError.helperIncompatible")
    TAVREL_TEXT(helperArchitectureMismatch, "desktopConnectionError.helperArchitectureMismatch")
    TAVREL_TEXT(installRequired, "desktopConnectionError.installRequired")
    TAVREL_TEXT(routeConflict, "desktopConnectionError.routeConflict")
    TAVREL_TEXT(authorizationCancelled, "desktopConnectionError.authorizationCancelled")
    TAVREL_TEXT(helperLaunchFailed, "desktopConnectionError.helperLaunchFailed")
    TAVREL_TEXT(helperTimeout, "desktopConnectionError.helperTimeout")
    TAVREL_TEXT(portOccupied, "desktopConnectionError.portOccupied")
    TAVREL_TEXT(helperVerificationFailed, "desktopConnectionError.helperVerificationFailed")
    TAVREL_TEXT(coreStartFailed, "desktopConnectionError.coreStartFailed")
    TAVREL_TEXT(dataFolderUnwritable, "desktopConnectionError.dataFolderUnwritable")
    TAVREL_TEXT(startStopUnconfirmed, "desktopConnectionError.startStopUnconfirmed")
    TAVREL_TEXT(unknown, "desktopConnectionError.unknown")

private:
    const Translations* m_tree;
};

/// `settings.dns.*`: the DNS settings page.
class TranslationsSettingsDns {
public:
    explicit TranslationsSettingsDns(const Translations* tree) : m_tree(tree) { }
    TAVREL_TEXT(title, "settings.dns.title")
    TAVREL_TEXT(localTitle, "settings.dns.localTitle")
    TAVREL_TEXT(remoteTitle, "settings.dns.remoteTitle")
    TAVREL_TEXT(localDescription, "settings.dns.localDescription")
    TAVREL_TEXT(mobileLocalDescription, "settings.dns.mobileLocalDescription")
    TAVREL_TEXT(remoteDescription, "settings.dns.remoteDescription")
    TAVREL_TEXT(defaultLabel, "settings.dns.defaultLabel")
    TAVREL_TEXT(reset, "settings.dns.reset")
    TAVREL_TEXT(resetConfirm, "settings.dns.resetConfirm")
    TAVREL_TEXT(addLocal, "settings.dns.addLocal")
    TAVREL_TEXT(addRemote, "settings.dns.addRemote")
    TAVREL_TEXT(add, "settings.dns.add")
    TAVREL_TEXT(cancel, "settings.dns.cancel")
    TAVREL_TEXT(address, "settings.dns.address")
    TAVREL_TEXT(customHint, "settings.dns.customHint")
    TAVREL_TEXT(invalidAddress, "settings.dns.invalidAddress")
    TAVREL_TEXT(duplicate, "settings.dns.duplicate")
    TAVREL_TEXT(saveFailed, "settings.dns.saveFailed")
    TAVREL_TEXT(applyHint, "settings.dns.applyHint")
    TAVREL_TEXT(saved, "settings.dns.saved")
    TAVREL_TEXT(edit, "settings.dns.edit")
    TAVREL_TEXT(editTitle, "settings.dns.editTitle")
    TAVREL_TEXT(save, "settings.dns.save")
    TAVREL_TEXT(remove, "settings.dns.remove")

private:
    const Translations* m_tree;
};

/// `settings.closeBehavior.*`: what closing the window does.
class TranslationsSettingsCloseBehavior {
public:
    explicit TranslationsSettingsCloseBehavior(const Translations* tree) : m_tree(tree) { }
    TAVREL_TEXT(title, "settings.closeBehavior.title")
    TAVREL_TEXT(description, "settings.closeBehavior.description")
    TAVREL_TEXT(quitApp, "settings.closeBehavior.quitApp")
    TAVREL_TEXT(quitAppDescription, "settings.closeBehavior.quitAppDescription")
    TAVREL_TEXT(minimizeToTray, "settings.closeBehavior.minimizeToTray")
    TAVREL_TEXT(minimizeToTrayDescription, "settings.closeBehavior.minimizeToTrayDescription")

private:
    const Translations* m_tree;
};

/// `settings.*`, with the `dns` and `closeBehavior` groups.
class TranslationsSettings {
public:
    explicit TranslationsSettings(const Translations* tree) : m_tree(tree) { }
    TAVREL_TEXT(title, "settings.title")
    TAVREL_TEXT(network, "settings.network")
    TAVREL_TEXT(general, "settings.general")
    TAVREL_TEXT(about, "settings.about")
    TAVREL_TEXT(version, "settings.version")
    TAVREL_TEXT(clearCache, "settings.clearCache")
    TranslationsSettingsDns dns() const { return TranslationsSettingsDns(m_tree); }
    TranslationsSettingsCloseBehavior closeBehavior() const { return TranslationsSettingsCloseBehavior(m_tree); }

private:
    const Translations* m_tree;
};

#undef TAVREL_TEXT

/// The texts of the base locale `zh`, as a typed tree and by flat key. The groups `app`,
/// `auth`, `membership`, `logout` and `failure` are reached by flat key only.
class Translations {
public:
    Translations();
    virtual ~Translations() = default;
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    AppLocale locale() const { return m_locale; }

    /// The text of `key` (exact match), looked up in this locale and then in Chinese; nothing
    /// when no locale has the key.
    std::optional<QString> operator[](const QString& key) const;
    /// Like operator[], with an empty text for an unknown key.
    QString text(const QString& key) const { return (*this)[key].value_or(QString()); }

    TranslationsCommon common() const { return TranslationsCommon(this); }
    TranslationsDesktopConnectionError desktopConnectionError() const
    {
        return TranslationsDesktopConnectionError(this);
    }
    TranslationsSettings settings() const { return TranslationsSettings(this); }

protected:
    /// A tree of `locale` whose own texts are `own`; the Chinese table stays its fallback.
    Translations(AppLocale locale, TranslationMap own, TranslationMap base);

private:
    static std::optional<QString> find(const TranslationMap& map, const QString& key);

    AppLocale m_locale;
    TranslationMap m_own;
    TranslationMap m_base;
};

/// The English texts; a key English lacks falls back to Chinese.
class TranslationsEn final : public Translations {
public:
    TranslationsEn();
    /// English texts of our own choosing over the Chinese base (tests of the fallback).
    TranslationsEn(TranslationMap english, TranslationMap chinese);
};

/// The tree of `locale`: `Translations` for zh, `TranslationsEn` for en.
std::shared_ptr<const Translations> buildTranslations(AppLocale locale);

/// The tree of the current locale; rebuilt whenever the locale changes.
extern const di::Provider<std::shared_ptr<const Translations>> translationsProvider;

} // namespace tavrel
