#include "invite_info_data.h"

#include "app/core/node/node_models.h"

namespace tavrel::invite_binding {

InviteInfoData InviteInfoData::fromJson(const json::Reader& r)
{
    InviteInfoData d;
    d.url = r.get<QString>("url");
    d.info = r.get<QString>("rule");
    d.maxNumForever = node::readTruncatedInteger(r, "max_num_forever");
    d.inviteCode = r.get<QString>("invite_code");
    d.bindCode = r.get<QString>("bind_code");
    d.inviteTotal = node::readTruncatedInteger(r, "invite_total");
    d.shareText = r.get<QString>("share_text");
    return d;
}

json::Json InviteInfoData::toJson() const
{
    json::Json j = json::Json::object();
    j["url"] = json::utf8(url);
    j["rule"] = json::utf8(info);
    j["max_num_forever"] = maxNumForever;
    j["invite_code"] = json::utf8(inviteCode);
    j["bind_code"] = json::utf8(bindCode);
    j["invite_total"] = inviteTotal;
    j["share_text"] = json::utf8(shareText);
    return j;
}

} // namespace tavrel::invite_binding
