#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavrel::engine {

/// The engine library's own log levels, stored by name under `log-level`.
enum class LogLevel { trace, debug, info, warn, error, fatal, panic };
/// How the engine treats IPv6.
enum class IPv6Mode { disable, enable, prefer, only };
/// How a DNS server's answers are preferred; `auto_` leaves it to the engine.
enum class DomainStrategy { auto_, preferIpv6, preferIpv4, ipv4Only, ipv6Only };
/// The TUN stack.
enum class TunImplementation { mixed, system, gvisor };
/// The multiplexing protocol.
enum class MuxProtocol { h2mux, smux, yamux };
/// Which way the warp tunnel and the proxy are chained.
enum class WarpDetourMode { proxyOverWarp, warpOverProxy };
/// The network a routing rule applies to; `tcpAndUdp` is both.
enum class RuleNetwork { tcpAndUdp, tcp, udp };
/// Where a routing rule sends matching traffic.
enum class RuleOutbound { proxy, bypass, block };
/// The engine option region (not the service's region record).
enum class Region { ir, cn, ru, af, other };
/// How the engine is put in front of the system's traffic; sets the three mode flags.
enum class ServiceMode { proxy, systemProxy, tun, tunService };

/// Per enumeration: its name and, per member in declaration order, the member's name and its
/// word (the JSON word, or for the preference-keyed enumerations the stored key).
template <class E>
struct EnumTable;

#define TAVREL_ENUM_TABLE(E, ...)                                                                                      \
    template <>                                                                                                        \
    struct EnumTable<E> {                                                                                              \
        static constexpr const char* typeName = #E;                                                                    \
        static constexpr std::array members = {__VA_ARGS__};                                                           \
    };

using EnumMember = std::pair<const char*, const char*>;
TAVREL_ENUM_TABLE(LogLevel, EnumMember{"trace", "trace"}, EnumMember{"debug", "debug"}, EnumMember{"info", "info"},
                  EnumMember{"warn", "warn"}, EnumMember{"error", "error"}, EnumMember{"fatal", "fatal"},
                  EnumMember{"panic", "panic"})
TAVREL_ENUM_TABLE(IPv6Mode, EnumMember{"disable", "ipv4_only"}, EnumMember{"enable", "prefer_ipv4"},
                  EnumMember{"prefer", "prefer_ipv6"}, EnumMember{"only", "ipv6_only"})
TAVREL_ENUM_TABLE(DomainStrategy, EnumMember{"auto", ""}, EnumMember{"preferIpv6", "prefer_ipv6"},
                  EnumMember{"preferIpv4", "prefer_ipv4"}, EnumMember{"ipv4Only", "ipv4_only"},
                  EnumMember{"ipv6Only", "ipv6_only"})
TAVREL_ENUM_TABLE(TunImplementation, EnumMember{"mixed", "mixed"}, EnumMember{"system", "system"},
                  EnumMember{"gvisor", "gvisor"})
TAVREL_ENUM_TABLE(MuxProtocol, EnumMember{"h2mux", "h2mux"}, EnumMember{"smux", "smux"}, EnumMember{"yamux", "yamux"})
TAVREL_ENUM_TABLE(WarpDetourMode, EnumMember{"proxyOverWarp", "proxy_over_warp"},
                  EnumMember{"warpOverProxy", "warp_over_proxy"})
TAVREL_ENUM_TABLE(RuleNetwork, EnumMember{"tcpAndUdp", ""}, EnumMember{"tcp", "tcp"}, EnumMember{"udp", "udp"})
TAVREL_ENUM_TABLE(RuleOutbound, EnumMember{"proxy", "proxy"}, EnumMember{"bypass", "bypass"},
                  EnumMember{"block", "block"})
TAVREL_ENUM_TABLE(Region, EnumMember{"ir", "ir"}, EnumMember{"cn", "cn"}, EnumMember{"ru", "ru"},
                  EnumMember{"af", "af"}, EnumMember{"other", "other"})
TAVREL_ENUM_TABLE(ServiceMode, EnumMember{"proxy", "proxy"}, EnumMember{"systemProxy", "system-proxy"},
                  EnumMember{"tun", "vpn"}, EnumMember{"tunService", "vpn-service"})
#undef TAVREL_ENUM_TABLE

/// The member's name as written in its declaration ("warn", "proxyOverWarp", "auto").
template <class E>
const char* enumName(E value)
{
    return EnumTable<E>::members[size_t(value)].first;
}
/// The member's JSON word or stored key ("ipv4_only", "" for `DomainStrategy::auto_`).
template <class E>
const char* enumWord(E value)
{
    return EnumTable<E>::members[size_t(value)].second;
}
/// The debug text: the enumeration's name, a point and the member's name ("LogLevel.warn").
template <class E>
QString enumDebugText(E value)
{
    return QString::fromLatin1(EnumTable<E>::typeName) + "." + enumName(value);
}
/// The member with that name.
template <class E>
std::optional<E> enumFromName(std::string_view name)
{
    const auto& m = EnumTable<E>::members;
    for (size_t i = 0; i < m.size(); ++i)
        if (name == m[i].first) return E(i);
    return std::nullopt;
}
/// The first member, in declaration order, whose word equals `word`.
template <class E>
std::optional<E> enumFromWord(std::string_view word)
{
    const auto& m = EnumTable<E>::members;
    for (size_t i = 0; i < m.size(); ++i)
        if (word == m[i].second) return E(i);
    return std::nullopt;
}
/// The words of all members, quoted and comma-separated, for error texts.
template <class E>
std::string enumWordList()
{
    std::string out;
    for (const auto& [name, word] : EnumTable<E>::members) {
        if (!out.empty()) out += ", ";
        out += "\"" + std::string(word) + "\"";
    }
    return out;
}

} // namespace tavrel::engine
