#include "print_line.h"

#include <cstdio>

namespace tavrel::logging {

void printLine(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

} // namespace tavrel::logging
