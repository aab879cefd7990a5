/*
 * Static helpers the recharge pages share. They read a voucher reply's status and row count, join
 * each voucher entry with the title and description of its type, parse amounts from text, and find
 * the order page on a navigation stack. The records that build returns always carry the keys that
 * integer() is later asked for.
 */
#include "account/recharge/VoucherRecords.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "account/recharge/RechargeVC_second.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"

namespace varsk {

using platform::Json;

// A missing or non-integer ResCode yields an empty optional, which does not compare equal to 0, so
// the reply counts as not answered.
bool VoucherRecords::answered(const Json& content) {
  return content.is_object() && platform::jsonInteger(content, "ResCode") == 0;
}

bool VoucherRecords::noVouchers(const Json& content) {
  // Only null or missing counts as empty here. An `Infos` that is present but not an array passes
  // this check, yet build returns no records for it.
  return !content.contains("Infos") || content["Infos"].is_null();
}

long long VoucherRecords::rowCount(const Json& content) {
  return platform::jsonInteger(content, "RowCount").value_or(0);
}

// Every record gets all five keys: integers default to 0 and texts to empty strings. That way
// later readers never meet a missing member.
std::vector<Json> VoucherRecords::build(const Json& content) {
  std::vector<Json> records;
  const Json infos = content.value("Infos", Json());
  if (!infos.is_array()) return records;
  const Json types = content.value("TELK_VoucherType", Json());
  for (const auto& info : infos) {
    if (!info.is_object()) continue;
    Json record = {{"ItemTypeId", platform::jsonInteger(info, "ItemTypeId").value_or(0)},
                   {"ItemId", platform::jsonInteger(info, "ItemId").value_or(0)},
                   {"DisableTime", platform::jsonInteger(info, "DisableTime").value_or(0)},
                   {"Title", ""},
                   {"Desc", ""}};
    if (types.is_array()) {
      for (const auto& type : types) {
        // The two optionals are compared directly, so a type with no TypeId also matches an entry
        // with no ItemTypeId.
        if (!type.is_object() ||
            platform::jsonInteger(type, "TypeId") != platform::jsonInteger(info, "ItemTypeId"))
          continue;
        record["Title"] = platform::jsonText(type, "Title");
        record["Desc"] = platform::jsonText(type, "Desc");
        break;
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

// The copy supplies a NUL-terminated buffer for strtof, which a string_view need not provide. For
// example, " 12.5元" gives 12.5 and "元" gives 0. Overflow to infinity, or a "nan" text, also gives
// 0.
float VoucherRecords::floatValue(std::string_view text) {
  std::string copy(text);
  const char* start = copy.c_str();
  while (*start && std::isspace(static_cast<unsigned char>(*start))) ++start;
  char* end = nullptr;
  float value = std::strtof(start, &end);
  return end == start || !std::isfinite(value) ? 0.0f : value;
}

int VoucherRecords::integer(const Json& record, const char* key) {
  return static_cast<int>(platform::jsonInteger(record, key).value_or(0));
}

// viewControllers is walked from the bottom of the stack. A page that is not on a navigation stack
// gets null.
RechargeVC_second* VoucherRecords::orderPage(platform::ViewController& from) {
  auto* navigation = from.navigationController();
  if (!navigation) return nullptr;
  for (const auto& page : navigation->viewControllers())
    if (auto* order = dynamic_cast<RechargeVC_second*>(page.get())) return order;
  return nullptr;
}

}  // namespace varsk
