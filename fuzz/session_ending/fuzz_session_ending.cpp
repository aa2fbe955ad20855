// The pending session end (`session_ending` in the preferences) as the next start reads it back:
// its stored text unsealed, then its JSON decoded. What reads must write back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/core/session/pending_session_end.h"

using namespace tavrel;

namespace {

/// Seals nothing, so the fuzzer's bytes reach the record's decoding past the Base64 and the
/// unsealing; an odd first byte reads as not sealed for this user.
class OpenProtection final : public platform::DataProtection {
public:
    QByteArray seal(const QByteArray& plain) override { return QByteArray(1, '\0') + plain; }
    QByteArray unseal(const QByteArray& sealed) override
    {
        if (sealed.isEmpty() || (sealed[0] & 1)) throw std::runtime_error("not sealed here");
        return sealed.mid(1);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    OpenProtection protection;

    // As stored: the text goes through the Base64 and the unsealing first.
    const QString stored = QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    if (const auto end = auth::pendingSessionEndFromText(stored, protection)) {
        if (end->token.isEmpty()) __builtin_trap();
        if (auth::pendingSessionEndFromText(auth::pendingSessionEndText(*end, protection), protection) != end)
            __builtin_trap();
    }

    // The unsealed JSON itself.
    const auto end = auth::pendingSessionEndFromJson(bytes);
    if (!end) return 0;
    if (end->token.isEmpty()) __builtin_trap();
    if (auth::pendingSessionEndFromJson(auth::pendingSessionEndJson(*end)) != end) __builtin_trap();
    return 0;
}
