#include "command_line.h"

#include <QStringDecoder>

#include "host/desktop_tun_channel_logic.h"

namespace tavrel::host {

std::string wideToUtf8(std::u16string_view text)
{
    return WideToUtf8(text);
}

std::string validUtf8OrEmpty(std::string_view bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError()) return {};
    return std::string(bytes);
}

QStringList collectCommandLineArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromStdString(validUtf8OrEmpty(argv[i] ? argv[i] : ""));
    return args;
}

} // namespace tavrel::host
