/*
 * Tests the static readers of service records: the reply fields, the formatted texts a record
 * shows, optional remarks, service date texts, the dictionaries built for list cells, and the
 * status ribbon. Each test feeds small JSON literals straight to the readers, with no page or
 * service involved.
 */
#include <string>

#include <gtest/gtest.h>

#include "activities/activity/ActivityRecords.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace {

using Json = platform::Json;
using varsk::ActivityRecords;

// A null data field gives an empty list and null data, while the code and message are still read.
TEST(ActivityRecordsTest, ReadsReplyFamilyWithNullData) {
  Json list = {{"ResponseCode", 1}, {"ResponseMessage", "暂无"}, {"ResponseData", nullptr}};
  EXPECT_EQ(ActivityRecords::responseCode(list), 1);
  EXPECT_EQ(ActivityRecords::responseMessage(list), "暂无");
  EXPECT_TRUE(ActivityRecords::responseList(list).empty());
  EXPECT_TRUE(ActivityRecords::responseData(list).is_null());

  Json signedUp = {{"ResponseCode", 0}, {"ResponseData", {{"SignIn", 1}}}};
  // Object data is returned as data, but it is not a list.
  EXPECT_TRUE(ActivityRecords::responseData(signedUp).is_object());
  EXPECT_TRUE(ActivityRecords::responseList(signedUp).empty());
  // A content that is no reply at all (flag NO) gives no code.
  EXPECT_FALSE(ActivityRecords::responseCode(Json("2612")).has_value());
}

TEST(ActivityRecordsTest, FormatsRecordTexts) {
  Json record = {{"ActType", 2},       {"LocalEntryCount", 3}, {"PeopleCount", 10},
                 {"Province", "上海市"}, {"Area", "上海市"},     {"Address", "徐汇区1号"},
                 {"CreateUserPic", nullptr}};
  // Type 2 and type 0 both read "10V10"; only type 1 reads "5V5".
  EXPECT_EQ(ActivityRecords::typeText(record), "10V10");
  record["ActType"] = 0;
  EXPECT_EQ(ActivityRecords::typeText(record), "10V10");
  record["ActType"] = 1;
  EXPECT_EQ(ActivityRecords::typeText(record), "5V5");
  EXPECT_EQ(ActivityRecords::headCountText(record), "3/10人");
  // The venue joins province, area and address with no separator.
  EXPECT_EQ(ActivityRecords::venueText(record), "上海市上海市徐汇区1号");
  // A null creator picture reads as an empty string.
  EXPECT_EQ(ActivityRecords::creatorPicture(record), "");
  // A prize reads as its name, "*", and its count.
  EXPECT_EQ(ActivityRecords::prizeText({{"AwardName", "金币"}, {"AwardCount", 100}}), "金币*100");
}

TEST(ActivityRecordsTest, RemarkOnlyWhenNonEmptyText) {
  // A remark exists only when it is a non-empty string; missing, null and empty all give none.
  EXPECT_FALSE(ActivityRecords::remark(Json::object()));
  EXPECT_FALSE(ActivityRecords::remark({{"Remark", nullptr}}));
  EXPECT_FALSE(ActivityRecords::remark({{"Remark", ""}}));
  EXPECT_EQ(ActivityRecords::remark({{"Remark", "带证件"}}), "带证件");
}

TEST(ActivityRecordsTest, ReadsServiceDates) {
  // Epoch zero displays eight hours ahead, so detail dates are shown in a UTC+8 zone.
  EXPECT_EQ(ActivityRecords::detailDate("/Date(0)/"), "1970-01-01 08:00");
  // The zone suffix after the digits is ignored.
  EXPECT_EQ(ActivityRecords::seconds("/Date(1775368800000+0800)/"), 1775368800.0);
  EXPECT_EQ(ActivityRecords::detailDate("/Date(1775368800000+0800)/"), "2026-04-05 14:00");
  // A text that is not a date reads as 0 seconds.
  EXPECT_EQ(ActivityRecords::seconds("soon"), 0);
}

TEST(ActivityRecordsTest, CellDictionariesFromItem) {
  Json item = {{"ActInfo",
                {{"ActName", "友谊赛"}, {"ActStatus", 5}, {"Address", "路1号"},
                 {"StartTime", "/Date(0)/"}, {"LocalEntryCount", 1}, {"PeopleCount", 2}}},
               {"ActivePicList", Json::array({{{"PicUrl", "a.png"}}, {{"PicUrl", "b.png"}}})},
               {"ActEndPicList", Json::array({{{"PicUrl", "e.png"}}})}};
  // The cell takes its image from the first active picture, its type from the status, its place
  // text from the address alone, and its head count as entry count over people count.
  Json cell = ActivityRecords::listCellDic(item);
  EXPECT_EQ(cell["imgUrl"], "a.png");
  EXPECT_EQ(cell["type"], 5);
  EXPECT_EQ(cell["cityStr"], "路1号");
  EXPECT_EQ(cell["personNum"], "1/2人");
  Json ended = ActivityRecords::endCellDic(item);
  // The ended cell's images come from the end-picture list.
  EXPECT_EQ(ended["imgAry"].size(), 1u);

  item.erase("ActivePicList");
  // With no active picture list, the image URL is empty.
  EXPECT_EQ(ActivityRecords::listCellDic(item)["imgUrl"], "");
}

TEST(ActivityRecordsTest, RibbonPerStatus) {
  struct Case {
    long long status;
    const char* text;
    const char* picture;
  };
  // Statuses 1 to 5 each have a three-character vertical text and a picture; 0 and 6 have neither.
  const Case cases[] = {
      {1, "未\n成\n团", "red_activity.png"},   {2, "报\n名\n中", "green_activity.png"},
      {3, "已\n成\n团", "red_activity.png"},   {4, "进\n行\n中", "green_activity.png"},
      {5, "已\n结\n束", "gray_activity.png"},  {0, "", ""},
      {6, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(ActivityRecords::ribbonText(c.status), c.text);
    EXPECT_EQ(ActivityRecords::ribbonPicture(c.status), c.picture);
    // Every status still gets a 25 by 70 ribbon holding a single label 60 high, even when the text
    // is empty.
    auto ribbon = ActivityRecords::createRightViewWithType(c.status);
    EXPECT_EQ(ribbon->frame().size.width, 25);
    EXPECT_EQ(ribbon->frame().size.height, 70);
    ASSERT_EQ(ribbon->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<platform::Label>(ribbon->subviews()[0]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), c.text);
    EXPECT_EQ(label->frame().size.height, 60);
  }
}

}  // namespace
