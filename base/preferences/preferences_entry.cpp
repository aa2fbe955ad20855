#include "preferences_entry.h"

namespace tavrel::detail {

QString storedTypeName(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString: return QStringLiteral("String");
    case QMetaType::Bool: return QStringLiteral("bool");
    case QMetaType::Int:
    case QMetaType::LongLong: return QStringLiteral("int");
    case QMetaType::Double: return QStringLiteral("double");
    case QMetaType::QStringList: return QStringLiteral("List<String>");
    default: return QString::fromLatin1(v.typeName() ? v.typeName() : "Null");
    }
}

void throwTypeError(const QVariant& stored, const QString& expected)
{
    // Names the types only: the stored value stays out of every message.
    throw PreferenceTypeError(
        ("type '" + storedTypeName(stored) + "' is not a subtype of type '" + expected + "'").toStdString());
}

} // namespace tavrel::detail
