#include "ping_record.h"

namespace tavrel::api {

const di::Provider<std::shared_ptr<PingRecord>> pingRecordProvider("pingRecordProvider", [](di::Ref& ref) {
    return std::make_shared<PingRecord>(*ref.read(clockProvider));
});

} // namespace tavrel::api
