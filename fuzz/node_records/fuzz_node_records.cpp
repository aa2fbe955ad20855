// The service's region, line, node and connection records from hostile "data": the mappers the
// node feature hands the API client, then the text and JSON forms the VPN layer and the log use,
// and the engine configuration the VPN connection builds from a line's nodes.
//
// The first byte picks the record: 0 regions, 1 nodes, 2 one connection configuration, 3 nodes
// made into the engine's run-time configuration.
#include <cstddef>
#include <cstdint>

#include "app/core/node/node_models.h"
#include "app/core/settings/build_settings.h"
#include "app/core/vpn/vpn_runtime_config.h"

using namespace tavrel;
using namespace tavrel::node;

namespace {

template <class T>
void written(const T& record)
{
    // Secrets stay masked in the text form; the JSON form is what is written out.
    volatile qsizetype sink = record.toString().size() + qsizetype(record.toJson().dump().size());
    (void)sink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const auto value = json::tryParseText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (!value) return 0;
    try {
        switch (data[0] % 4) {
        case 0:
            for (const Region& region : readRecordList<Region>(*value)) {
                written(region);
                for (const Line& line : region.lines) written(line);
                if (Region::fromJson(json::Reader(region.toJson())) != region) __builtin_trap();
            }
            break;
        case 1:
            for (const NodeDetail& node : readRecordList<NodeDetail>(*value)) {
                written(node);
                if (NodeDetail::fromJson(json::Reader(node.toJson())) != node) __builtin_trap();
            }
            break;
        case 3: {
            const auto pairs = vpn::usableNodePairs(readRecordList<NodeDetail>(*value));
            try {
                // The engine's profile file as written: valid JSON in its compact form, whatever
                // the nodes' strings hold.
                const QByteArray text =
                    vpn::runtimeDocumentText(pairs, QStringLiteral("tavrel"), vpn::WindowsDnsSettings(),
                                             BuildSettings::defaults().controlApiSecret);
                const json::Json document = json::Json::parse(text.constBegin(), text.constEnd());
                if (QByteArray::fromStdString(document.dump()) != text) __builtin_trap();
            } catch (const vpn::RuntimeConfigError& e) {
                // A node that cannot become an outbound: the user's message, the connection not made.
                volatile std::size_t sink = e.message().size();
                (void)sink;
            }
            break;
        }
        default: {
            const ConnectionConfig config = ConnectionConfig::fromJson(json::Reader(*value));
            written(config);
            if (ConnectionConfig::fromJson(json::Reader(config.toJson())) != config) __builtin_trap();
        }
        }
    } catch (const json::JsonError&) {
        // A record of the wrong shape fails the whole answer: a clear reading failure.
    }
    return 0;
}
