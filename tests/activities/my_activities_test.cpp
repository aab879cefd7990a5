/*
 * Covers the player's joined-activities list and a creator's space, two status lists fed by the
 * welfare fixture's service. Helpers open a page and wait for its first load, read row ids, the
 * load-more footer state and the filter button, and choose a filter from the drop-down. Tests
 * check the fields sent with actgetjoin or actgetcreate, paging by ten, the menu's slide, refused,
 * dropped and late replies, reloading on return and which page a row opens. script sets the reply
 * to a named request and hold keeps one back until released.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activities/activity/ActivityAdminVC.h"
#include "activities/activity/ActivityDetailVC.h"
#include "activities/activity/ActivityEndVC.h"
#include "activities/activity/ActivityListVC.h"
#include "activities/activity/ActivityRecords.h"
#include "activities/activity/MyActivityListVC.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "tests/activities/welfare_fixture.h"
#include "tests/support/PictureName.h"
#include "tests/support/Snapshot.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using testsupport::envelope;
using varsk::ActivityAdminVC;
using varsk::ActivityRecords;
using varsk::ActivityStatusListVC;
using varsk::MyActivityListVC;

// `count` activities open for sign-up, ids from `firstId` on.
Json rows(int count, long long firstId) {
  // Each record carries only the info block and two empty picture lists; ids count upward, so
  // rows(10, 11) gives 11 to 20.
  Json out = Json::array();
  for (int i = 0; i < count; ++i)
    out.push_back({{"ActInfo", {{"ActId", firstId + i}, {"ActName", "活动"}, {"ActStatus", 2}}},
                   {"ActivePicList", Json::array()},
                   {"ActEndPicList", Json::array()}});
  return out;
}

// Wraps the data in an envelope of code 0 around a ResponseCode 0 response; page(nullptr) is a
// successful reply with no rows.
sim::ScriptedReply page(Json data) {
  return envelope(0, {},
                  Json{{"ResponseCode", 0}, {"ResponseMessage", ""}, {"ResponseData", data}});
}

class MyActivities : public welfaretest::WelfareTest {
 protected:
  std::shared_ptr<MyActivityListVC> openMine() {
    return openLoaded(platform::make<MyActivityListVC>());
  }
  std::shared_ptr<ActivityAdminVC> openCreator(const Json& actInfo) {
    auto page = platform::make<ActivityAdminVC>();
    page->setActInfo(actInfo);
    return openLoaded(page);
  }

  // Ids in display order, read through ActivityRecords, so lists are compared by id rather than by
  // whole record.
  static std::vector<long long> ids(const ActivityStatusListVC& list) {
    std::vector<long long> out;
    for (const auto& it : list.dataAry()) out.push_back(ActivityRecords::actId(it));
    return out;
  }
  static platform::RefreshState footer(const ActivityStatusListVC& list) {
    return list.tableView()->footer()->state();
  }
  // True only when the right item exists and shows more.png; a missing item or image counts as no
  // button.
  static bool hasFilterButton(ActivityStatusListVC& list) {
    auto item = list.navigationItem()->rightBarButtonItem();
    return item && item->image() && testsupport::pictureName(item->image()) == "more.png";
  }
  // Waits out the slide before tapping so the title is reachable, then lets the reload finish.
  void chooseFilter(const std::string& title) {
    ASSERT_TRUE(platform::tap("more.png"));
    loop().advance(ActivityStatusListVC::kSlideDuration);
    ASSERT_TRUE(platform::tap(title));
    settle();
    loop().drain();
  }
};

// Opening sends the player's uid with status 0, page 1 and size 10. Three rows are fewer than ten,
// so the footer already shows no more data; row 0 is 160 high and the ended row 2 is 210.
TEST_F(MyActivities, ThePlayersJoinedActivitiesWithTheirCardsAndHeights) {
  auto mine = openMine();
  EXPECT_EQ(mine->title(), "我的活动");
  auto fields = lastFields("actgetjoin");
  EXPECT_EQ(fields.at("uid"), welfaretest::kUserId);
  EXPECT_EQ(fields.at("as"), "0");
  EXPECT_EQ(fields.at("pi"), "1");
  EXPECT_EQ(fields.at("ps"), "10");
  // The demo player joined 1002 (formed), 1003 (under way) and 1005 (ended, six photos).
  EXPECT_THAT(ids(*mine), ElementsAre(1002, 1003, 1005));
  EXPECT_TRUE(hasFilterButton(*mine));
  EXPECT_FALSE(mine->tableView()->isHidden());
  EXPECT_TRUE(mine->middleView()->isHidden());
  EXPECT_EQ(footer(*mine), platform::RefreshState::NoMoreData) << "three rows are the last page";
  auto& table = *mine->tableView();
  EXPECT_EQ(mine->heightForRow(table, {0, 0}), 160);
  EXPECT_EQ(mine->heightForRow(table, {0, 2}), 210);
  advance(2);  // the pictures have loaded
  EXPECT_SCREEN_SNAPSHOT("MyActivityListVC");

  // The ended row opens its photos; back on the list page 1 is asked for again.
  const auto asked = requestCount("actgetjoin");
  ASSERT_TRUE(platform::pickRow(2));
  transition();
  auto photos = topAs<varsk::ActivityEndVC>();
  ASSERT_TRUE(photos);
  EXPECT_TRUE(photos->hidesBottomBarWhenPushed());
  EXPECT_EQ(photos->endPicAry().size(), 6u);
  back();
  loop().drain();
  EXPECT_EQ(requestCount("actgetjoin"), asked + 1);
  EXPECT_EQ(lastFields("actgetjoin").at("pi"), "1");
}

TEST_F(MyActivities, TheDropDownSlidesInAndOutAndAChoiceClosesItAtOnceAndReloads) {
  auto mine = openMine();
  // Six rows of 30 give 180; open, the menu sits at y 5, closed at 5 - 180 = -175, and it stays in
  // the view until the 0.3 s slide ends.
  const double menuHeight = 6 * 30;
  ASSERT_TRUE(platform::tap("more.png"));
  auto menu = mine->rightTopView();
  ASSERT_TRUE(menu);
  EXPECT_EQ(mine->isSelectRightView(), 1);
  EXPECT_EQ(menu->superview(), mine->view().get());
  EXPECT_EQ(menu->frame(), (platform::Rect{245, 5, 70, menuHeight}));
  EXPECT_EQ(platform::View::animationRecords().back().duration, 0.3);
  loop().advance(0.3);

  ASSERT_TRUE(platform::tap("more.png"));
  EXPECT_EQ(mine->isSelectRightView(), 0);
  EXPECT_EQ(menu->frame(), (platform::Rect{245, 5 - menuHeight, 70, menuHeight}));
  EXPECT_EQ(menu->superview(), mine->view().get()) << "still sliding away";
  loop().advance(0.3);
  loop().drain();
  EXPECT_FALSE(menu->superview());
  EXPECT_FALSE(mine->rightTopView());

  ASSERT_TRUE(platform::tap("more.png"));
  loop().advance(0.3);
  menu = mine->rightTopView();
  // The record count taken before the choice shows that a choice adds no animation.
  const auto animations = platform::View::animationRecords().size();
  ASSERT_TRUE(platform::tap("已成团"));
  EXPECT_FALSE(menu->superview()) << "removed without sliding";
  EXPECT_EQ(platform::View::animationRecords().size(), animations);
  EXPECT_EQ(mine->isSelectRightView(), 0);
  // The choice sets filter 3 and empties the rows before the reply, which then goes out with as=3
  // and page 1.
  EXPECT_EQ(mine->as(), 3);
  EXPECT_TRUE(mine->dataAry().empty()) << "emptied at once";
  settle();
  loop().drain();
  EXPECT_EQ(lastFields("actgetjoin").at("as"), "3");
  EXPECT_EQ(lastFields("actgetjoin").at("pi"), "1");
  EXPECT_THAT(ids(*mine), ElementsAre(1002));

  // A filter that nothing matches leaves an empty table on screen, not the invitation.
  service().script("actgetjoin", page(nullptr));
  chooseFilter("已结束");
  EXPECT_EQ(lastFields("actgetjoin").at("as"), "5");
  EXPECT_TRUE(mine->dataAry().empty());
  EXPECT_FALSE(mine->tableView()->isHidden());
  EXPECT_TRUE(mine->middleView()->isHidden());
  EXPECT_TRUE(hasFilterButton(*mine)) << "nothing takes the button away";
}

// Swapping the stored session to id 10002 makes the request go out for that uid; with no rows the
// filter button is missing, the table hidden and the invitation shown.
TEST_F(MyActivities, APlayerWhoJoinedNothingIsInvitedToTheCitysActivities) {
  Json session = testsupport::demo::session();
  session["id"] = "10002";  // has joined no activity
  platform::UserDefaults::standard().set("sso_verify", session);
  auto mine = openMine();
  EXPECT_EQ(lastFields("actgetjoin").at("uid"), "10002");
  EXPECT_TRUE(mine->dataAry().empty());
  EXPECT_FALSE(hasFilterButton(*mine));
  EXPECT_TRUE(mine->tableView()->isHidden());
  EXPECT_FALSE(mine->middleView()->isHidden());
  EXPECT_TRUE(shows("您还未参加任何活动"));

  ASSERT_TRUE(platform::tap("去看看活动吧"));
  transition();
  auto cityList = topAs<varsk::ActivityListVC>();
  ASSERT_TRUE(cityList);
  EXPECT_TRUE(cityList->hidesBottomBarWhenPushed());
}

TEST_F(MyActivities, AFullPageKeepsLoadMoreAndAShortOneEndsIt) {
  struct Case {
    int firstPage;
    bool more;
  };
  // Ten rows fill a page of ten and leave the footer idle; nine end it. Loading more with an empty
  // page 2 moves page_num to 2, keeps all ten rows and then ends load more.
  for (const Case c : {Case{10, true}, Case{9, false}}) {
    SCOPED_TRACE(c.firstPage);
    service().script("actgetjoin", page(rows(c.firstPage, 1)));
    auto mine = openMine();
    ASSERT_EQ(mine->dataAry().size(), static_cast<std::size_t>(c.firstPage));
    EXPECT_EQ(footer(*mine),
              c.more ? platform::RefreshState::Idle : platform::RefreshState::NoMoreData);
    if (c.more) {
      service().script("actgetjoin", page(nullptr));
      mine->tableView()->footer()->beginRefreshing();
      settle();
      loop().drain();
      EXPECT_EQ(lastFields("actgetjoin").at("pi"), "2");
      EXPECT_EQ(mine->page_num(), 2);
      EXPECT_EQ(mine->dataAry().size(), 10u) << "an empty next page keeps the rows";
      EXPECT_EQ(footer(*mine), platform::RefreshState::NoMoreData);
    }
    back();
  }
}

TEST_F(MyActivities, ARefusedOrFailedPageKeepsTheRowsAndEndsLoadMore) {
  auto mine = openMine();
  // Both a reply with code 4001 and a dropped connection keep the three rows, stop the header
  // spinner and end load more without showing the invitation.
  for (const auto& reply : {envelope(4001, "服务器繁忙"), testsupport::dropped()}) {
    SCOPED_TRACE(reply.dropConnection ? "dropped" : "refused");
    service().script("actgetjoin", reply);
    ASSERT_TRUE(platform::pullToRefresh());
    settle();
    loop().drain();
    EXPECT_THAT(ids(*mine), ElementsAre(1002, 1003, 1005));
    EXPECT_FALSE(mine->tableView()->header()->isRefreshing());
    EXPECT_EQ(footer(*mine), platform::RefreshState::NoMoreData);
    EXPECT_TRUE(mine->middleView()->isHidden());
  }
}

// Twenty rows from two pages drop to the three the reload returns once the list is uncovered,
// since it asks for page 1 again; the creator space sends no new actgetcreate and keeps its eight
// ids.
TEST_F(MyActivities, ComingBackReloadsPageOneInMyActivitiesButNotInTheCreatorsSpace) {
  service().script("actgetjoin", page(rows(10, 1)));
  auto mine = openMine();
  service().script("actgetjoin", page(rows(10, 11)));
  mine->tableView()->footer()->beginRefreshing();
  settle();
  loop().drain();
  ASSERT_EQ(mine->dataAry().size(), 20u);
  coverAndUncover();
  EXPECT_EQ(lastFields("actgetjoin").at("pi"), "1");
  EXPECT_THAT(ids(*mine), ElementsAre(1002, 1003, 1005)) << "the pages beyond 1 are gone";
  back();

  auto creator = openCreator({{"UserId", 10003}, {"DisplayName", "沪上战队"}});
  const auto asked = requestCount("actgetcreate");
  const auto shown = ids(*creator);
  ASSERT_EQ(shown.size(), 8u);
  coverAndUncover();
  EXPECT_EQ(requestCount("actgetcreate"), asked);
  EXPECT_EQ(ids(*creator), shown);
}

TEST_F(MyActivities, TheCreatorsSpaceListsTheirActivitiesUnderTheirHead) {
  // The creator's uid, not the player's, goes with actgetcreate; the head picture loads into a 50
  // x 50 frame at 15, 5, and a null picture link keeps userHead.png.
  auto creator = openCreator({{"UserId", 10003},
                              {"DisplayName", "沪上战队"},
                              {"CreateUserPic", sim().baseUrl() + "/img/head/10003.png"}});
  EXPECT_EQ(creator->title(), "个人空间");
  auto fields = lastFields("actgetcreate");
  EXPECT_EQ(fields.at("uid"), "10003");
  EXPECT_EQ(fields.at("as"), "0");
  EXPECT_EQ(fields.at("pi"), "1");
  EXPECT_EQ(fields.at("ps"), "10");
  EXPECT_THAT(ids(*creator), ElementsAre(1001, 1002, 1003, 1004, 1005, 1006, 1009, 1010));
  EXPECT_TRUE(hasFilterButton(*creator));
  EXPECT_EQ(creator->nameLabel()->text(), "沪上战队");
  EXPECT_EQ(creator->headImageView()->frame(), (platform::Rect{15, 5, 50, 50}));
  advance(2);  // the head picture and the covers have loaded
  EXPECT_NE(testsupport::pictureName(creator->headImageView()->image()), "userHead.png");
  EXPECT_SCREEN_SNAPSHOT("ActivityAdminVC");
  back();

  // A creator without a head picture keeps the placeholder.
  creator =
      openCreator({{"UserId", 10099}, {"DisplayName", "京城联盟"}, {"CreateUserPic", nullptr}});
  advance(2);
  EXPECT_EQ(testsupport::pictureName(creator->headImageView()->image()), "userHead.png");
  EXPECT_EQ(lastFields("actgetcreate").at("uid"), "10099");
  EXPECT_THAT(ids(*creator), ElementsAre(1101, 1102, 1201));
}

TEST_F(MyActivities, AReplyForAFilterOrPageNoLongerShownIsDropped) {
  auto mine = openMine();

  // "已结束" is asked for and answered late; meanwhile the player has chosen "已成团".
  auto ended = service().hold("actgetjoin");
  ASSERT_TRUE(platform::tap("more.png"));
  loop().advance(0.3);
  const auto asked = requestCount("actgetjoin");
  ASSERT_TRUE(platform::tap("已结束"));
  ASSERT_TRUE(loop().runUntil([&] { return ended.held() == 1; }));
  mine->clickRightTopButton(3);
  ASSERT_TRUE(loop().runUntil([&] { return ids(*mine) == std::vector<long long>{1002}; }));
  ended.release();
  settle();
  loop().drain();
  EXPECT_EQ(lastFields("actgetjoin").at("as"), "3");
  EXPECT_THAT(ids(*mine), ElementsAre(1002)) << "the ended activity 1005 is not shown";
  EXPECT_FALSE(mine->tableView()->header()->isRefreshing());

  // A next page answered after a newer pull of page 1 has started.
  service().script("actgetjoin", page(rows(10, 1)));
  mine->clickRightTopButton(0);
  settle();
  loop().drain();
  ASSERT_EQ(footer(*mine), platform::RefreshState::Idle);
  service().script("actgetjoin", page(rows(10, 11)));
  auto nextPage = service().hold("actgetjoin");
  mine->tableView()->footer()->beginRefreshing();
  ASSERT_TRUE(loop().runUntil([&] { return nextPage.held() == 1; }));
  // Covered and uncovered, the list pulls page 1 again, which comes first.
  nav().pushViewController(platform::make<platform::ViewController>(), false);
  nav().popViewController(false);
  ASSERT_TRUE(loop().runUntil([&] {
    return ids(*mine) == std::vector<long long>{1002, 1003, 1005};
  }));
  nextPage.release();
  settle();
  loop().drain();
  // Five requests follow the count: 已结束, 已成团, filter 0, the held next page and the page-1 pull on
  // uncovering; the late answers to the first and fourth change nothing.
  EXPECT_EQ(requestCount("actgetjoin"), asked + 5);
  EXPECT_THAT(ids(*mine), ElementsAre(1002, 1003, 1005));
}

TEST_F(MyActivities, ARunningRowOpensItsDetailTellingWhichListOpenedIt) {
  struct Case {
    const char* list;
    int actType;
  };
  // The first row of each list is not ended, so it opens the detail page with that same record;
  // actType is 3 from my list and 2 from the creator's space. Two backs leave both pages before
  // the next case.
  for (const Case c : {Case{"mine", 3}, Case{"creator", 2}}) {
    SCOPED_TRACE(c.list);
    std::shared_ptr<ActivityStatusListVC> list;
    if (c.actType == 3)
      list = openMine();
    else
      list = openCreator({{"UserId", 10003}, {"DisplayName", "沪上战队"}});
    ASSERT_FALSE(list->dataAry().empty());
    ASSERT_NE(ActivityRecords::status(list->dataAry()[0]), ActivityRecords::kEnded);
    ASSERT_TRUE(platform::pickRow(0));
    transition();
    settle();
    loop().drain();
    auto detail = topAs<varsk::ActivityDetailVC>();
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    EXPECT_EQ(detail->dataDic(), list->dataAry()[0]);
    EXPECT_EQ(detail->actType(), c.actType);
    back();
    back();
  }
}

}  // namespace
