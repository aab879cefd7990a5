#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/JsonFwd.h"

namespace platform {
class ImageView;
}

namespace varsk {

// The activity items, records and replies stay JSON as the service sends them; this reads
// them by their keys, draws the status ribbon and formats the service's date texts.
// Class operations only.
class ActivityRecords {
 public:
  ActivityRecords() = delete;

  enum Status : long long {
    kNotFormed = 1,
    kSignUpOpen = 2,
    kFormed = 3,
    kUnderWay = 4,
    kEnded = 5,
  };

  // The activity reply: `ResponseCode` (nothing when absent), `ResponseMessage`.
  static std::optional<long long> responseCode(const platform::Json& reply);
  static std::string responseMessage(const platform::Json& reply);
  // `ResponseData` of a list reply: an array; JSON null (or anything else) is the empty list.
  static platform::Json responseList(const platform::Json& reply);
  // `ResponseData` of a reply; JSON null when absent.
  static const platform::Json& responseData(const platform::Json& reply);

  // `ActInfo` of an item; an empty object when it has none.
  static const platform::Json& info(const platform::Json& item);
  static long long actId(const platform::Json& item);
  static long long status(const platform::Json& item);
  // Entries of an array key of the item; an empty array when absent or no array.
  static platform::Json list(const platform::Json& item, const char* key);

  // "5V5" for type 1, "10V10" for any other.
  static std::string typeText(const platform::Json& record);
  // "%i/%i人" of `LocalEntryCount` and `PeopleCount`.
  static std::string headCountText(const platform::Json& record);
  // `Province`, `Area` and `Address` joined without separators.
  static std::string venueText(const platform::Json& record);
  // "name*count" of a prize entry.
  static std::string prizeText(const platform::Json& prize);
  // `Remark` when it is a non-empty text.
  static std::optional<std::string> remark(const platform::Json& record);
  // `CreateUserPic`; JSON null is the empty address.
  static std::string creatorPicture(const platform::Json& record);
  // `PicUrl` of the first entry of `ActivePicList`; empty when there is none.
  static std::string firstPicture(const platform::Json& item);

  // Seconds since 1970 of a service date text; 0 when it holds no number.
  static double seconds(const std::string& dateText);
  // "yyyy-MM-dd" in the device's time zone (list rows).
  static std::string listDate(const std::string& dateText);
  // "yyyy-MM-dd HH:mm" in Asia/Shanghai (detail page).
  static std::string detailDate(const std::string& dateText);

  // The cell dictionaries built from an item.
  static platform::Json listCellDic(const platform::Json& item);
  static platform::Json endCellDic(const platform::Json& item);

  // Ribbon text and picture of a status; empty for codes outside 1 to 5.
  static std::string ribbonText(long long status);
  static std::string ribbonPicture(long long status);
  // The 25 x 70 status ribbon at the origin, to be placed in a holder view.
  static std::shared_ptr<platform::ImageView> createRightViewWithType(long long status);
};

}  // namespace varsk
