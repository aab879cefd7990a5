#include "sim/service/EncyclopediaCommands.h"

#include <utility>

namespace sim {

namespace {

using Json = platform::Json;

constexpr int kNotFound = 1004;

// Version kinds of the soul-item exchange, in the order the client sends them, with the list
// each one versions.
constexpr std::pair<const char*, const char*> kSoulKinds[] = {
    {"item", "items"},         {"itemtype", "types"}, {"itemquality", "quals"},
    {"attrtype", "attrtypes"}, {"attr", "attrshow"},
};

Envelope detailOf(const Json& details, long long id, const char* what) {
  auto key = std::to_string(id);
  if (!details.is_object() || !details.contains(key))
    throw CommandError(kNotFound, std::string(what) + "不存在");
  return okReply(details[key]);
}

Envelope heroList(CommandContext& ctx) { return okReply(ctx.data().heroes["list"]); }

Envelope heroDetail(CommandContext& ctx) {
  return detailOf(ctx.data().heroes["details"], ctx.integer("heroid"), "英雄");
}

Envelope itemList(CommandContext& ctx) { return okReply(ctx.data().items["list"]); }

Envelope itemDetail(CommandContext& ctx) {
  return detailOf(ctx.data().items["details"], ctx.integer("itemid"), "道具");
}

// Sends the versions and the lists whose version differs from the one the client holds;
// nothing when it is up to date.
Envelope soulItems(CommandContext& ctx) {
  const Json& soul = ctx.data().soul;
  const Json versions = soul.value("versions", Json::object());
  Json content = Json::object();
  Json vers = Json::array();
  bool outdated = false;
  for (const auto& [kind, list] : kSoulKinds) {
    long long held = ctx.integer(kind);
    long long current = platform::jsonInteger(versions, kind).value_or(1);
    vers.push_back({{"name", kind}, {"ver", current}});
    if (held != current) {
      outdated = true;
      content[list] = soul.value(list, Json::array());
    }
  }
  if (outdated) content["vers"] = vers;
  return okReply(content);
}

Envelope skins(CommandContext& ctx) {
  const Json& account = ctx.account();
  const Json owned = account.value("skins", Json::object());
  Json list = Json::array();
  for (const auto& skin : ctx.data().skins) {
    auto id = platform::jsonText(skin, "sId");
    long long disableTime = owned.contains(id) ? platform::jsonInteger(owned[id]).value_or(0) : 0;
    list.push_back({{"skin", skin}, {"disableTime", disableTime}});
  }
  return okReply(Json{{"Skins", list}});
}

}  // namespace

bool EncyclopediaCommands::publishSoulList(ServiceData& data, const std::string& list,
                                           const Json& rows) {
  for (const auto& [kind, name] : kSoulKinds) {
    if (list != name) continue;
    Json& versions = data.soul["versions"];
    if (!versions.is_object()) versions = Json::object();
    versions[kind] = platform::jsonInteger(versions, kind).value_or(1) + 1;
    data.soul[name] = rows;
    return true;
  }
  return false;
}

void EncyclopediaCommands::addTo(CommandTable& table) {
  using enum SessionRule;
  table["herolist"] = {kNone, heroList};
  table["heroinfo"] = {kNone, heroDetail};
  table["itemlist"] = {kNone, itemList};
  table["iteminfo"] = {kNone, itemDetail};
  table["hqitems"] = {kNone, soulItems};
  table["skins"] = {kRequired, skins};
}

}  // namespace sim
