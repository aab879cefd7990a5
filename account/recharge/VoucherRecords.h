#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/JsonFwd.h"

namespace platform {
class ViewController;
}

namespace varsk {

class RechargeVC_second;

// What the recharge pages share about vouchers and amounts: the voucher records built from a
// "chkvoucher" reply, amounts read from text as the pages read them, and the order page the
// amount and voucher pages write back into.
class VoucherRecords {
 public:
  VoucherRecords() = delete;

  // The reply's `ResCode` is 0 (the service answered).
  static bool answered(const platform::Json& content);
  // `Infos` is null or missing: the player has no voucher.
  static bool noVouchers(const platform::Json& content);
  static long long rowCount(const platform::Json& content);
  // One record per `Infos` entry, in order: `ItemTypeId`, `ItemId`, `DisableTime`, and `Title`
  // and `Desc` of the first `TELK_VoucherType` entry whose `TypeId` is the `ItemTypeId` (empty
  // texts when none is).
  static std::vector<platform::Json> build(const platform::Json& content);

  // The number a text starts with (blanks first allowed), as a float; 0 when it starts with
  // none.
  static float floatValue(std::string_view text);
  // A voucher record's integer member, 0 when absent.
  static int integer(const platform::Json& record, const char* key);

  // The first order page on the stack of `from`, from its bottom; null when there is none.
  static RechargeVC_second* orderPage(platform::ViewController& from);
};

}  // namespace varsk
