#include "app/core/widgets/country_flags.h"

#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QRegularExpression>
#include <QUrl>
#include <nlohmann/json.hpp>

#include "base/logging/logger.h"

namespace tavrel::widgets {

CountryFlags::CountryFlags(QString flagDir, QString codeTable, QObject* parent)
    : QObject(parent), m_flagDir(std::move(flagDir))
{
    QFile file(codeTable);
    if (!file.open(QIODevice::ReadOnly)) {
        logging::Logger::app().warning(QStringLiteral("country code table missing: %1").arg(codeTable));
        return;
    }
    const auto doc = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("3166-1") || !doc["3166-1"].is_array()) {
        logging::Logger::app().warning(QStringLiteral("country code table unreadable: %1").arg(codeTable));
        return;
    }
    for (const auto& entry : doc["3166-1"]) {
        if (!entry.is_object()) continue;
        const auto a2 = entry.find("alpha_2");
        const auto a3 = entry.find("alpha_3");
        if (a2 == entry.end() || !a2->is_string()) continue;
        const QString two = QString::fromStdString(a2->get<std::string>()).toLower();
        m_alpha2.insert(two, true);
        if (a3 != entry.end() && a3->is_string())
            m_alpha3To2.insert(QString::fromStdString(a3->get<std::string>()).toLower(), two);
    }
}

CountryFlags* CountryFlags::create(QQmlEngine*, QJSEngine*)
{
    static CountryFlags* flags = new CountryFlags; // the table is read once per process
    QJSEngine::setObjectOwnership(flags, QJSEngine::CppOwnership);
    return flags;
}

QString CountryFlags::alpha2(const QString& code) const
{
    const QString lower = code.trimmed().toLower();
    // Only letters: a code never reaches the file system as a path of its own.
    static const QRegularExpression letters(QStringLiteral("^[a-z]{2,3}$"));
    if (!letters.match(lower).hasMatch()) return {};
    if (lower.size() == 2) return m_alpha2.contains(lower) ? lower : QString();
    return m_alpha3To2.value(lower);
}

QString CountryFlags::source(const QString& code) const
{
    if (const auto known = m_sources.constFind(code); known != m_sources.constEnd()) return *known;
    const QString two = alpha2(code);
    QString out;
    if (!two.isEmpty()) {
        const QString path = m_flagDir + u'/' + two + QStringLiteral(".svg");
        if (QFileInfo::exists(path)) out = QUrl::fromLocalFile(path).toString();
    }
    // Codes come from the service: the memory of them stays bounded whatever it sends.
    constexpr qsizetype kMaxRemembered = 4096;
    if (m_sources.size() < kMaxRemembered) m_sources.insert(code, out);
    return out;
}

} // namespace tavrel::widgets
