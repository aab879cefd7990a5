/*
 * Reads activity replies and items as raw JSON through accessors that fall back to an empty
 * object, an empty array, zero or empty text instead of failing. It builds the dictionaries that
 * the list and end cells read, maps status codes to ribbon texts and pictures, and formats the
 * service's dates. A shared static empty object and null value let the accessors return const
 * references without copying.
 */
#include "activities/activity/ActivityRecords.h"

#include "platform/foundation/Dates.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace varsk {

namespace {

using Json = platform::Json;

// A function-local static keeps the returned reference valid after return; it is built on first
// use.
const Json& emptyObject() {
  static const Json kEmpty = Json::object();
  return kEmpty;
}

const Json& nullJson() {
  static const Json kNull;
  return kNull;
}

// Absent values read as 0, so an item without ActInfo has id 0 and status 0.
long long integerOf(const Json& record, const char* key) {
  return platform::jsonInteger(record, key).value_or(0);
}

}  // namespace

std::optional<long long> ActivityRecords::responseCode(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  return platform::jsonInteger(reply, "ResponseCode");
}

std::string ActivityRecords::responseMessage(const Json& reply) {
  return reply.is_object() ? platform::jsonText(reply, "ResponseMessage") : std::string();
}

const Json& ActivityRecords::responseData(const Json& reply) {
  // The key is checked first so that only a member that is present gets indexed.
  if (!reply.is_object() || !reply.contains("ResponseData")) return nullJson();
  return reply["ResponseData"];
}

Json ActivityRecords::responseList(const Json& reply) {
  const Json& data = responseData(reply);
  // A null, object or text ResponseData all become an empty list; an array is returned as a copy.
  return data.is_array() ? data : Json::array();
}

const Json& ActivityRecords::info(const Json& item) {
  if (item.is_object() && item.contains("ActInfo") && item["ActInfo"].is_object())
    return item["ActInfo"];
  return emptyObject();
}

long long ActivityRecords::actId(const Json& item) { return integerOf(info(item), "ActId"); }

long long ActivityRecords::status(const Json& item) {
  return integerOf(info(item), "ActStatus");
}

Json ActivityRecords::list(const Json& item, const char* key) {
  if (item.is_object() && item.contains(key) && item[key].is_array()) return item[key];
  return Json::array();
}

std::string ActivityRecords::typeText(const Json& record) {
  // Any ActType other than 1, including a missing one that reads as 0, gives "10V10".
  return integerOf(record, "ActType") == 1 ? "5V5" : "10V10";
}

std::string ActivityRecords::headCountText(const Json& record) {
  // Three entries out of ten give "3/10人"; missing counts show as 0.
  return platform::formatString("%lld/%lld人", integerOf(record, "LocalEntryCount"),
                                integerOf(record, "PeopleCount"));
}

std::string ActivityRecords::venueText(const Json& record) {
  return platform::jsonText(record, "Province") + platform::jsonText(record, "Area") +
         platform::jsonText(record, "Address");
}

std::string ActivityRecords::prizeText(const Json& prize) {
  // A prize named "T" with count 2 gives "T*2"; a missing count gives "T*0".
  return platform::jsonText(prize, "AwardName") + "*" +
         std::to_string(integerOf(prize, "AwardCount"));
}

std::optional<std::string> ActivityRecords::remark(const Json& record) {
  auto text = platform::jsonString(record, "Remark");
  if (!text || text->empty()) return std::nullopt;
  return text;
}

std::string ActivityRecords::creatorPicture(const Json& record) {
  return platform::jsonString(record, "CreateUserPic").value_or("");
}

std::string ActivityRecords::firstPicture(const Json& item) {
  Json pictures = list(item, "ActivePicList");
  // Only the first entry's PicUrl is used; an empty or missing list gives empty text.
  return pictures.empty() ? std::string() : platform::jsonText(pictures[0], "PicUrl");
}

double ActivityRecords::seconds(const std::string& dateText) {
  // Text that fails to parse becomes 0, which formats as 1970-01-01 in UTC.
  return platform::parseServiceDate(dateText).value_or(0);
}

std::string ActivityRecords::listDate(const std::string& dateText) {
  // No zone is given, so the device's zone applies. Near midnight the same instant can show a
  // different day than detailDate, which uses Shanghai time.
  return platform::DateFormatter("yyyy-MM-dd").format(seconds(dateText));
}

std::string ActivityRecords::detailDate(const std::string& dateText) {
  return platform::DateFormatter("yyyy-MM-dd HH:mm", "Asia/Shanghai").format(seconds(dateText));
}

Json ActivityRecords::listCellDic(const Json& item) {
  const Json& record = info(item);
  // "type" carries the status, not ActType, because the cell turns it into the ribbon. "cityStr"
  // takes the Address field.
  return Json{{"imgUrl", firstPicture(item)},
              {"titleStr", platform::jsonText(record, "ActName")},
              {"type", status(item)},
              {"cityStr", platform::jsonText(record, "Address")},
              {"timeStr", platform::jsonText(record, "StartTime")},
              {"personNum", headCountText(record)}};
}

Json ActivityRecords::endCellDic(const Json& item) {
  return Json{{"imgUrl", firstPicture(item)},
              {"titleStr", platform::jsonText(info(item), "ActName")},
              {"imgAry", list(item, "ActEndPicList")}};
}

std::string ActivityRecords::ribbonText(long long code) {
  switch (code) {
    // The newlines stack the three characters down the ribbon's narrow three-line label.
    case kNotFormed: return "未\n成\n团";
    case kSignUpOpen: return "报\n名\n中";
    case kFormed: return "已\n成\n团";
    case kUnderWay: return "进\n行\n中";
    case kEnded: return "已\n结\n束";
    default: return "";
  }
}

std::string ActivityRecords::ribbonPicture(long long code) {
  switch (code) {
    // Not formed and formed share the red picture; sign-up open and under way share the green one.
    case kNotFormed:
    case kFormed: return "red_activity.png";
    case kSignUpOpen:
    case kUnderWay: return "green_activity.png";
    case kEnded: return "gray_activity.png";
    default: return "";
  }
}

std::shared_ptr<platform::ImageView> ActivityRecords::createRightViewWithType(long long code) {
  auto ribbon = platform::make<platform::ImageView>(platform::Rect(0, 0, 25, 70));
  ribbon->setClipsToBounds(true);
  ribbon->setBackgroundColor(platform::Color::clear());
  // The label is 60 points tall on a 70-point ribbon and starts at its top, leaving 10 points
  // clear at the bottom.
  auto label = platform::make<platform::Label>(platform::Rect(0, 0, 25, 60));
  label->setTextColor(platform::Color::whiteColor());
  label->setFont(platform::Font::boldSystem(15));
  label->setNumberOfLines(3);
  label->setTextAlignment(platform::TextAlignment::Center);
  ribbon->addSubview(label);
  std::string picture = ribbonPicture(code);
  // Codes outside 1 to 5 have no picture, so the ribbon stays transparent and its label stays
  // blank.
  if (!picture.empty()) {
    ribbon->setImage(platform::Image::named(picture));
    label->setText(ribbonText(code));
  }
  return ribbon;
}

}  // namespace varsk
