#pragma once

#include <QFile>
#include <QString>

namespace tavrel::test {

/// The path of `name` in the running suite's own fixtures/ folder (tests/<suite>/fixtures).
inline QString fixture(const QString& name)
{
    return QStringLiteral(TAVREL_FIXTURES "/") + name;
}

/// The text of the fixture `name`. A missing sample is a broken checkout, not a test result: the
/// run stops there.
inline QString fixtureText(const QString& name)
{
    QFile file(fixture(name));
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(file.fileName()));
    return QString::fromUtf8(file.readAll());
}

} // namespace tavrel::test
