/*
 * Tests the city activity list. It pages the service's list ten at a time and leaves out
 * activities that are not yet formed when the reply code is 0. Other reply codes switch to a red
 * header and change which items are kept. A short page or a failure ends load-more, and a header
 * refresh returns to page 1 and replaces the rows. The rows use one cell type for running
 * activities and another for ended ones, with heights set by status and photos.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activities/activity/ActivityListCell.h"
#include "activities/activity/ActivityListVC.h"
#include "activities/activity/ActivityRecords.h"
#include "activities/activity/EndActivityListCell.h"
#include "app/location/UserLocation.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "tests/activities/welfare_fixture.h"
#include "tests/support/Snapshot.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testsupport::envelope;
using varsk::ActivityListVC;
using varsk::ActivityRecords;

// A minimal list item. One entry out of five people makes the head count "1/5人".
Json item(long long id, long long status, Json endPictures = Json::array()) {
  return Json{{"ActInfo",
               {{"ActId", id},
                {"ActName", "活动" + std::to_string(id)},
                {"ActStatus", status},
                {"Address", "某路1号"},
                {"StartTime", "/Date(0)/"},
                {"LocalEntryCount", 1},
                {"PeopleCount", 5}}},
              {"ActivePicList", Json::array()},
              {"ActEndPicList", std::move(endPictures)}};
}

Json listReply(int code, Json data) {
  return Json{{"ResponseCode", code}, {"ResponseMessage", ""}, {"ResponseData", std::move(data)}};
}

class ActivityList : public welfaretest::WelfareTest {
 protected:
  std::shared_ptr<ActivityListVC> openList() {
    return openLoaded(platform::make<ActivityListVC>());
  }

  // The listed activity ids, in row order.
  static std::vector<long long> ids(const ActivityListVC& list) {
    std::vector<long long> out;
    for (const auto& it : list.dataAry()) out.push_back(ActivityRecords::actId(it));
    return out;
  }
  // Load-more is finished when the footer is in its no-more-data state.
  static bool loadMoreEnded(const ActivityListVC& list) {
    return list.tableView()->footer()->state() == platform::RefreshState::NoMoreData;
  }
};

TEST_F(ActivityList, PagesTheCitysActivitiesLeavingOutUnformedOnes) {
  auto list = openList();
  EXPECT_EQ(list->title(), "线下活动");
  EXPECT_EQ(lastFields("actgetall").at("city"), "上海市") << "no stored city";
  EXPECT_EQ(lastFields("actgetall").at("pi"), "1");
  EXPECT_EQ(lastFields("actgetall").at("ps"), "10");
  // The sim's first Shanghai page holds ten, one of them (1004) not yet formed.
  EXPECT_THAT(ids(*list), ElementsAre(1001, 1002, 1003, 1005, 1006, 1007, 1008, 1009, 1010));
  EXPECT_FALSE(loadMoreEnded(*list)) << "a full page leaves load-more ready";
  EXPECT_FALSE(list->tabHeadLab());
  advance(2);  // the pictures have loaded
  EXPECT_SCREEN_SNAPSHOT("ActivityListVC");

  list->tableView()->footer()->beginRefreshing();
  settle();
  // Load-more asks for the next page and appends what it gets.
  EXPECT_EQ(lastFields("actgetall").at("pi"), "2");
  EXPECT_EQ(ids(*list).back(), 1011);
  EXPECT_TRUE(loadMoreEnded(*list)) << "a short page ends load-more";

  list->tableView()->header()->beginRefreshing();
  settle();
  EXPECT_EQ(list->page_num(), 1);
  // The refresh replaces the list with page 1's nine rows.
  EXPECT_EQ(list->dataAry().size(), 9u) << "page 1 replaces the list";
}

TEST_F(ActivityList, RowsAndHeightsByStatus) {
  service().script(
      "actgetall",
      envelope(
          0, "",
          listReply(
              0, Json::array({item(1, 2), item(2, 5),
                              item(3, 5, Json::array({{{"PicUrl", "a"}}, {{"PicUrl", "b"}}}))}))));
  auto list = openList();
  auto& table = *list->tableView();
  // Heights by status: 160 for a running card, 140 for an ended one without photos, 210 for an
  // ended one with photos.
  EXPECT_EQ(list->heightForRow(table, {0, 0}), 160);
  EXPECT_EQ(list->heightForRow(table, {0, 1}), 140) << "ended without photos";
  EXPECT_EQ(list->heightForRow(table, {0, 2}), 210) << "ended with photos";
  auto card = std::dynamic_pointer_cast<varsk::ActivityListCell>(table.buildCell({0, 0}));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->lab_person()->text(), "1/5人");
  // With no active picture, the card's top image shows a light grey background.
  EXPECT_EQ(card->img_top()->backgroundColor(), platform::Color::lightGray());
  auto ended = std::dynamic_pointer_cast<varsk::EndActivityListCell>(table.buildCell({0, 2}));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->lab_imgNum()->text(), "活动照片    2");
  EXPECT_FALSE(ended->thumbnails()[1]->isHidden());
  // Two photos show two thumbnails, and the third slot stays hidden.
  EXPECT_TRUE(ended->thumbnails()[2]->isHidden());
  // Three items, fewer than the page size of ten, end load-more.
  EXPECT_TRUE(loadMoreEnded(*list));
}

TEST_F(ActivityList, HeaderTextWhenTheServiceSendsOtherOrEarlierActivities) {
  struct Case {
    int code;
    const char* header;
    std::vector<long long> listed;
  };
  // Code 1 still drops the unformed item and adds the other-cities header. Code 2 keeps all three
  // items, the unformed one included, under the earlier-activities header. Code 7 lists nothing
  // and shows no header.
  const Case cases[] = {
      {1, ActivityListVC::kOtherCitiesText, {2, 3}},
      {2, ActivityListVC::kEarlierText, {1, 2, 3}},
      {7, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    service().script(
        "actgetall",
        envelope(0, "", listReply(c.code, Json::array({item(1, 1), item(2, 2), item(3, 5)}))));
    auto list = openList();
    EXPECT_THAT(ids(*list), ElementsAreArray(c.listed));
    if (c.header) {
      ASSERT_TRUE(list->tabHeadLab());
      EXPECT_EQ(list->tabHeadLab()->text(), c.header);
      EXPECT_EQ(list->tabHeadLab()->textColor(), platform::Color::red());
    } else {
      EXPECT_FALSE(list->tabHeadLab());
    }
    back();
  }
}

TEST_F(ActivityList, AStoredCityIsAskedForAndAFailedPageKeepsTheList) {
  // A city stored in the defaults replaces the Shanghai default in the request.
  platform::UserDefaults::standard().set(varsk::UserLocation::kKey, std::string("北京市"));
  auto list = openList();
  EXPECT_EQ(lastFields("actgetall").at("city"), "北京市");
  EXPECT_THAT(ids(*list), ElementsAre(1101, 1102));
  service().script("actgetall", envelope(1, "服务繁忙"));
  list->tableView()->header()->beginRefreshing();
  settle();
  EXPECT_THAT(ids(*list), ElementsAre(1101, 1102));
  // A failed refresh keeps the rows it had and stops load-more.
  EXPECT_TRUE(loadMoreEnded(*list));
}

TEST_F(ActivityList, ALoadMoreOvertakenByARefreshIsNotMixedIn) {
  auto list = openList();
  list->tableView()->footer()->beginRefreshing();
  // The refresh starts before the load-more answers. Only page 1's rows remain, so the late second
  // page is not appended.
  list->tableView()->header()->beginRefreshing();
  settle();
  loop().drain();
  EXPECT_THAT(ids(*list), ElementsAre(1001, 1002, 1003, 1005, 1006, 1007, 1008, 1009, 1010));
}

}  // namespace
