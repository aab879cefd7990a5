// The player's skins: the list by hero with its totals, search and shared picture, and the card
// deck of one hero with its jumps, turned neighbours, grey cards and shared picture.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/database/FMDBTool.h"
#include "app/kit/Navigation.h"
#include "app/login/SessionRecords.h"
#include "encyclopedia/skin/CardsView.h"
#include "encyclopedia/skin/MySkinVC.h"
#include "encyclopedia/skin/SkinDetailVC.h"
#include "encyclopedia/skin/SkinTableCell.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"
#include "sim/service/ServiceMessages.h"
#include "tests/support/PictureName.h"
#include "tests/support/ScriptedReplies.h"
#include "tests/support/ShellTest.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitUntil.h"

namespace {

using platform::Json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::dropped;
using testsupport::envelope;
using testsupport::kEveryTime;
using varsk::CardsView;
using varsk::MySkinVC;
using varsk::SkinDetailVC;
using varsk::SkinTableCell;

// Whether every sampled pixel of a picture is grey (red, green and blue alike).
bool isGrey(const platform::ImagePtr& image) {
  // A null or empty picture counts as not grey, so a missing picture fails a grey expectation
  // instead of passing it.
  if (!image || image->isEmpty()) return false;
  const auto& px = image->pixels();
  // Samples every max(1, size / 7) pixels on each axis, about eight per axis: a 240-pixel height
  // steps by 34, reading rows 0, 34, ..., 238.
  for (int y = 0; y < px.height; y += std::max(1, px.height / 7))
    for (int x = 0; x < px.width; x += std::max(1, px.width / 7)) {
      const platform::Color c = px.colorAt(x, y);
      // Grey means red, green and blue within 0.02 of each other; brightness is not checked, so
      // black and white both pass.
      if (std::abs(c.r - c.g) > 0.02 || std::abs(c.g - c.b) > 0.02) return false;
    }
  return true;
}

// Fixture for the Mine tab's skin pages: it launches with a stored login, switches to 我的, and
// offers helpers to open the list, push a card deck with a row built in the test, and let pictures
// and movements finish.
class SkinPages : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    // The login is stored before the launch, and a failed arrival at the tabs stops the test here.
    ShellTest::SetUp();
    storeLogin();
    launchAndSettle();
    ASSERT_TRUE(testsupport::expectArrived("tabs:"));
    ASSERT_TRUE(platform::switchTab("我的")) << platform::describeScreen();
    settle();
  }

  platform::NavigationController& mineStack() {
    // The Mine tab is the tab bar's fourth controller, index 3, read as a navigation stack.
    return static_cast<platform::NavigationController&>(
        *delegate_->tabBarVC()->viewControllers().at(3));
  }
  template <class Page>
  std::shared_ptr<Page> top() {
    return std::dynamic_pointer_cast<Page>(mineStack().topViewController());
  }
  void arrive() {
    // Two rounds of settling and draining: the first handles the list replies, the second what the
    // rows ask for once laid out.
    EXPECT_TRUE(testsupport::waitForTransitions());
    settle();
    loop().drain();
    // The thumbnails asked for once the rows were laid out.
    settle();
    loop().drain();
  }
  // The Mine tab's skins entry, both replies handled.
  std::shared_ptr<MySkinVC> openSkins() {
    // Row 1 of section 0 of the Mine page, as the player picks it.
    EXPECT_TRUE(platform::pickRow(1, 0));
    arrive();
    auto page = top<MySkinVC>();
    EXPECT_TRUE(page) << platform::describeScreen();
    return page;
  }
  void backToMine() {
    mineStack().popToRootViewController(false);
    EXPECT_TRUE(testsupport::waitForTransitions());
  }
  static std::vector<std::string> heroNames(MySkinVC& page) {
    // Reads hero.hname of each row; a row without a hero reads as an empty object and gives an
    // empty name, as after a failed hero list.
    std::vector<std::string> names;
    for (const auto& row : page.dataAry())
      names.push_back(platform::jsonText(row.value("hero", Json::object()), "hname"));
    return names;
  }
  std::shared_ptr<SkinTableCell> rowCell(MySkinVC& page, int row) {
    // Builds the cell from the data source, so the row need not be on screen.
    return std::dynamic_pointer_cast<SkinTableCell>(page.tableView()->buildCell({0, row}));
  }
  // Another player's login as the login screen leaves it.
  void logInAs(const std::string& userId, const std::string& name) {
    // The ticket is T plus the id, T10002 for 10002; it goes into the stored session and is
    // registered with the service for that player, and the defaults are synchronized so the app
    // reads them at once.
    const std::string ticket = "T" + userId;
    defaults().set(varsk::SessionRecords::kAppSession, Json{{"id", userId},
                                                            {"ST", ticket},
                                                            {"platform", 2},
                                                            {"srv_id", 30010},
                                                            {"userName", name}});
    defaults().set(varsk::SessionRecords::kBaseInfo, Json{{"UserId", userId}, {"UserName", name}});
    defaults().synchronize();
    service().tickets().add(userId, name, ticket);
  }

  // A row of five skins of one hero, the fourth not owned, as the list hands it over.
  Json fiveSkinRow() {
    Json skins = Json::array();
    // Five skins of hero 7 with sids 6000 to 6004; a disabletime of 0 is the case the tests treat
    // as not owned.
    const int owned[] = {9, 8, 7, 0, 0};
    for (int i = 0; i < 5; ++i)
      skins.push_back(
          {{"shid", 7},
           {"sname", "皮肤" + std::to_string(i)},
           {"sid", 6000 + i},
           {"simg", sim().baseUrl() + "/img/skin/" + std::to_string(i % 3 + 1) + ".png"},
           {"disabletime", owned[i]}});
    return {{"hero", {{"hid", 7}, {"hname", "幽影刺客"}}}, {"skin", skins}};
  }
  std::shared_ptr<SkinDetailVC> openDeck(Json row, int index) {
    // The row and the starting index go in before the push; the helper does not wait, so each
    // caller waits for the transition and then settles the deck.
    auto deck = platform::make<SkinDetailVC>();
    deck->setDataDic(std::move(row));
    deck->setNum_skin(index);
    varsk::pushPage(*mineStack().topViewController(), deck);
    return deck;
  }
  // The deck after every picture and movement has finished.
  void settleDeck() {
    // One second of loop time lets movements and picture loads end before settling and draining.
    loop().advance(1);
    settle();
    loop().drain();
  }
};

TEST_F(SkinPages, TheListShowsHeroesByOwnedSkinsUnderTheTotals) {
  auto page = openSkins();
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->hidesBottomBarWhenPushed());
  std::vector<std::string> commands;
  // Only the herolist and skins requests are kept, in the order sent, to check that the skins
  // request follows the heroes.
  for (const auto& request : service().requests())
    if (request.command == "herolist" || request.command == "skins")
      commands.push_back(request.command);
  EXPECT_THAT(commands, ElementsAre("herolist", "skins")) << "the skins after the heroes";
  // Owned over total skins across every hero in the default reply.
  EXPECT_EQ(page->showLab()->text(), "我的皮肤资产：4/12");
  const auto names = heroNames(*page);
  ASSERT_EQ(names.size(), 9u);
  // Heroes are ordered by owned skins, most first; the two with one of two may come in either
  // order.
  EXPECT_EQ(names[0], "烈风骑") << "two owned skins";
  EXPECT_THAT((std::vector<std::string>{names[1], names[2]}),
              ::testing::UnorderedElementsAre("碧水谋士", "幽影刺客"))
      << "one owned of two";

  auto first = rowCell(*page, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->skinNumLab()->text(), "2/2");
  // A hero with every skin owned gets no frame picture; one missing a skin gets heroImgBox.png.
  EXPECT_FALSE(first->img_hero()->image()) << "every skin owned: no frame";
  auto second = rowCell(*page, 1);
  EXPECT_EQ(second->skinNumLab()->text(), "1/2");
  ASSERT_TRUE(second->img_hero()->image());
  EXPECT_EQ(testsupport::pictureName(second->img_hero()->image()), "heroImgBox.png");
  // The table starts at 74 = 44 + 30, under the two strips above it, and fills the rest of the 568
  // - 64 page.
  EXPECT_EQ(page->tableView()->frame(), platform::Rect(0, 74, 320, 568 - 64 - 44 - 30));
  // The sim's base URL is swapped for SIM so the snapshot does not depend on the server's address.
  EXPECT_TEXT_SNAPSHOT("MySkinVC_rows",
                       platform::replaceAll(platform::describeScreen(), sim().baseUrl(), "SIM"));
}

// Without the heroes the skins are still asked for and listed, under empty names; the page
// itself says nothing of the failure.
TEST_F(SkinPages, AFailedHeroListStillListsTheSkins) {
  // round counts the openings, and the skins request count must equal it: one request per opening
  // whether or not the heroes failed.
  std::size_t round = 0;
  for (const auto& answer : {envelope(4001, "服务繁忙", nullptr, kEveryTime), dropped()}) {
    SCOPED_TRACE(++round);
    service().script("herolist", answer);
    auto page = openSkins();
    ASSERT_TRUE(page);
    EXPECT_EQ(service().requests("skins").size(), round);
    const auto names = heroNames(*page);
    EXPECT_EQ(names.size(), 9u);
    // Every name is empty and the hero table holds nothing, since neither failure stored any
    // heroes.
    EXPECT_THAT(names, ::testing::Each(""));
    EXPECT_EQ(varsk::FMDBTool::instance().getTableItemCountWithName("hero"), 0);
    // No failure text reaches the screen.
    EXPECT_THAT(platform::describeScreen(), ::testing::Not(::testing::HasSubstr("请求失败")));
    backToMine();
    loop().advance(2.5);
  }
}

TEST_F(SkinPages, SkinsNotOwnedShowGreyFramesAndPictures) {
  auto page = openSkins();
  ASSERT_TRUE(page);
  // The row of the hero with one skin owned and one not, owned first.
  int row = 0;
  while (row < 9 && heroNames(*page)[static_cast<std::size_t>(row)] != "幽影刺客") ++row;
  auto cell = rowCell(*page, row);
  ASSERT_TRUE(cell);
  settle();
  loop().drain();
  // Settling and draining again lets the cell's thumbnails load before they are inspected.
  const auto& thumbs = cell->scrollView()->subviews();
  ASSERT_EQ(thumbs.size(), 2u);
  // Two 88-point thumbnails: the second at x = 103, ending at 191, in content 196 wide.
  EXPECT_EQ(cell->scrollView()->contentSize(), (platform::Size{196, 120}));
  EXPECT_EQ(thumbs[1]->frame(), platform::Rect(103, 0, 88, 120));
  auto frameOf = [&](int i) { return std::static_pointer_cast<platform::ImageView>(thumbs[i]); };
  auto pictureOf = [&](int i) {
    return std::static_pointer_cast<platform::ImageView>(thumbs[i]->subviews().at(0));
  };
  EXPECT_EQ(testsupport::pictureName(frameOf(0)->image()), "skinImgBox");
  EXPECT_FALSE(isGrey(frameOf(0)->image()));
  // The not-owned skin's frame is grey while the owned one's stays in colour.
  EXPECT_TRUE(isGrey(frameOf(1)->image()));
  EXPECT_FALSE(isGrey(pictureOf(0)->image())) << "owned: the picture in colour";
  EXPECT_TRUE(isGrey(pictureOf(1)->image())) << "not owned: the loaded picture turned grey";
  // The picture's tag is kSkinTagBase plus the skin's index in the row.
  EXPECT_EQ(pictureOf(1)->tag(), SkinTableCell::kSkinTagBase + 1);
}

TEST_F(SkinPages, TheTotalsAreCountedAfterTheReplyIsStored) {
  struct Case {
    const char* name;
    std::optional<sim::ScriptedReply> reply;
    const char* totals;
    std::size_t rows;
  };
  // The stored-record shape, with keys sHid, sName and disableTime unlike the row keys shid and
  // disabletime; one skin with disableTime 5 counts as one owned of one.
  const Json oneSkin = {{"Skins", Json::array({{{"skin",
                                                 {{"sHid", 2},
                                                  {"sName", "玄甲·霜铠"},
                                                  {"sId", 5003},
                                                  {"sHname", "玄甲卫"},
                                                  {"sItemId", 80003},
                                                  {"sImg", ""}}},
                                                {"disableTime", 5}}})}};
  // In order: each opening starts from the table the one before left.
  const Case cases[] = {
      {"first opening", std::nullopt, "我的皮肤资产：4/12", 9},
      {"new skins count at once", envelope(0, {}, oneSkin, kEveryTime), "我的皮肤资产：1/1", 1},
      {"transport failure keeps the stored counts", dropped(), "我的皮肤资产：1/1", 1},
      {"ok NO keeps the table", envelope(1004, {}, nullptr, kEveryTime), "我的皮肤资产：1/1", 1},
      {"an ok reply without skins empties the table",
       envelope(0, {}, {{"Skins", Json::array()}}, kEveryTime), "我的皮肤资产：0/0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing first means a case without a reply gets the service's default answer, not the
    // previous case's script.
    service().clearScripts();
    if (c.reply) service().script("skins", *c.reply);
    auto page = openSkins();
    ASSERT_TRUE(page);
    // A dropped reply or a 1004 answer keeps the stored skin and its 1/1; an OK answer with an
    // empty Skins list clears the table to 0/0 with no rows.
    EXPECT_EQ(page->showLab()->text(), c.totals);
    EXPECT_EQ(page->dataAry().size(), c.rows);
    backToMine();
  }
}

TEST_F(SkinPages, AfterALogoutTheNextPlayerSeesOnlyTheirOwnSkins) {
  auto page = openSkins();
  ASSERT_TRUE(page);
  ASSERT_EQ(page->showLab()->text(), "我的皮肤资产：4/12");
  backToMine();
  page.reset();

  // Clearing the session also empties the stored skins, checked before the next login.
  varsk::SessionRecords::clear();
  EXPECT_THAT(varsk::FMDBTool::instance().queryAllSkin(), IsEmpty());
  logInAs("10002", "mailfan");

  // The new player's skins request fails, so only what is stored could show, and the list is empty
  // at 0/0.
  service().script("skins", dropped());
  page = openSkins();
  ASSERT_TRUE(page);
  EXPECT_THAT(page->dataAry(), IsEmpty()) << "nothing of the player before";
  EXPECT_EQ(page->showLab()->text(), "我的皮肤资产：0/0");
  backToMine();

  // With the default reply back, the request carries the new player's uid 10002 and the totals
  // become 2 of 12.
  service().clearScripts();
  page = openSkins();
  ASSERT_TRUE(page);
  EXPECT_EQ(service().lastRequest("skins")->fields.at("uid"), "10002");
  EXPECT_EQ(page->showLab()->text(), "我的皮肤资产：2/12");
  EXPECT_EQ(rowCell(*page, 0)->skinNumLab()->text(), "1/1");
}

TEST_F(SkinPages, TheSearchFiltersHeroesAndEndingItReadsTheDatabaseAgain) {
  auto page = openSkins();
  ASSERT_TRUE(page);
  // Typing 幽影 keeps only that hero; removing both characters leaves empty text, which matches
  // nothing.
  ASSERT_TRUE(platform::type("搜索", "幽影"));
  EXPECT_THAT(heroNames(*page), ElementsAre("幽影刺客"));
  ASSERT_TRUE(platform::deleteBackward(2));
  EXPECT_THAT(heroNames(*page), IsEmpty()) << "an empty text matches nothing";

  // The database changes under the page; ending the search shows what it holds now.
  varsk::FMDBTool::instance().insertDataToSkinWithAry(Json::array({{{"skin",
                                                                     {{"sHid", 12},
                                                                      {"sName", "隐士·竹林"},
                                                                      {"sId", 5011},
                                                                      {"sHname", "隐士"},
                                                                      {"sItemId", 1},
                                                                      {"sImg", ""}}},
                                                                    {"disableTime", 0}}}));
  ASSERT_TRUE(platform::tapView(*page->searchBar()->cancelButton()));
  EXPECT_THAT(heroNames(*page), ElementsAre("隐士"));
}

TEST_F(SkinPages, AThumbnailOpensTheDeckAtThatSkinAndRowsOpenNothing) {
  auto page = openSkins();
  ASSERT_TRUE(page);
  ASSERT_TRUE(platform::pickRow(*page->tableView(), 0));
  // Waiting a full transition shows the row tap pushed nothing.
  loop().advance(platform::kScreenTransitionDuration);
  EXPECT_EQ(top<MySkinVC>(), page) << "a row opens nothing";

  // Skin 5002 is the second skin of 烈风骑, so the deck opens at index 1 with its card, name and dot.
  ASSERT_TRUE(platform::tap("#skin5002"));
  ASSERT_TRUE(testsupport::waitForTransitions());
  settleDeck();
  auto deck = top<SkinDetailVC>();
  ASSERT_TRUE(deck);
  EXPECT_TRUE(deck->hidesBottomBarWhenPushed());
  EXPECT_EQ(deck->num_skin(), 1);
  EXPECT_EQ(deck->navigationItem()->title(), "烈风骑");
  auto cards = deck->cardScrollView();
  EXPECT_EQ(cards->currentCard(), 1);
  EXPECT_EQ(cards->nameLab()->text(), "烈风·夜行");
  EXPECT_EQ(cards->pageControl()->currentPage(), 1);

  ASSERT_TRUE(platform::tap("back.png"));
  // Checked at once, with no wait, which holds only if the pop is not animated.
  EXPECT_EQ(top<MySkinVC>(), page) << "back pops without animation";
}

TEST_F(SkinPages, SharedPicturesAreCutToTheirPartOfThePage) {
  auto page = openSkins();
  ASSERT_TRUE(page);
  ASSERT_TRUE(platform::tap("nav_share.png"));
  auto request = platform::ShareSheet::shared().current();
  ASSERT_TRUE(request);
  ASSERT_TRUE(request->image());
  EXPECT_EQ(request->image()->pixels().width, 640);
  // 640 × 920 pixels: twice the 320 × 460 points below the top 44 of the 504-point page, though
  // the image reports scale 1.
  EXPECT_EQ(request->image()->pixels().height, 2 * (568 - 64 - 44)) << "the top 44 points left out";
  EXPECT_EQ(request->image()->scale(), 1);
  EXPECT_THAT(request->platforms(), ElementsAre("wxsession", "wxtimeline", "qq", "qzone"));
  // wxsession, wxtimeline and qq get the image kind with no link; qzone gets only the title.
  for (const char* id : {"wxsession", "wxtimeline", "qq"}) {
    EXPECT_EQ(request->content(id).title, "demoKelmor-我的皮肤") << id;
    EXPECT_EQ(request->content(id).messageKind, platform::kShareMessageImage) << id;
    EXPECT_EQ(request->content(id).url, "") << id;
  }
  EXPECT_EQ(request->content("qzone").title, "demoKelmor-我的皮肤");
  EXPECT_FALSE(request->content("qzone").messageKind);
  platform::ShareSheet::shared().dismiss();

  auto deck = openDeck(fiveSkinRow(), 0);
  ASSERT_TRUE(testsupport::waitForTransitions());
  settleDeck();
  ASSERT_TRUE(platform::tap("nav_share.png"));
  request = platform::ShareSheet::shared().current();
  ASSERT_TRUE(request && request->image());
  EXPECT_EQ(request->image()->pixels().width, 640);
  // The deck shares the whole 504-point page, 1008 pixels high.
  EXPECT_EQ(request->image()->pixels().height, 2 * (568 - 64)) << "the whole page";
  platform::ShareSheet::shared().dismiss();
}

TEST_F(SkinPages, TheDeckOpensOnItsFirstCardWithTheOthersTurned) {
  Json row = fiveSkinRow();
  // The first skin not owned: the background stays in colour all the same.
  row["skin"][0]["disabletime"] = 0;
  auto deck = openDeck(row, 0);
  ASSERT_TRUE(testsupport::waitForTransitions());
  settleDeck();
  auto cards = deck->cardScrollView();
  ASSERT_EQ(cards->cardsAry().size(), 5u);
  const double p = cards->pitch();
  // The pitch is 217.6 points, 0.68 of the 320-point width; the strip is centred at x = (320 -
  // 217.6) / 2 = 51.2 and is 217.6 / 0.731, about 297.7, high.
  EXPECT_DOUBLE_EQ(p, 217.6);
  EXPECT_EQ(cards->scrollView()->frame(), platform::Rect((320 - p) / 2, 30, p, p / 0.731));
  EXPECT_EQ(cards->pageControl()->numberOfPages(), 5);
  EXPECT_EQ(cards->nameLab()->text(), "皮肤0");
  const auto& first = cards->cardsAry()[0]->layer();
  // The current card faces forward at full opacity; every other card is turned by
  // turnedTransform(0.002) at 0.75 opacity.
  EXPECT_TRUE(first.transform().isIdentity());
  EXPECT_EQ(first.opacity(), 1);
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(cards->cardsAry()[i]->layer().transform(), SkinDetailVC::turnedTransform(0.002));
    EXPECT_EQ(cards->cardsAry()[i]->layer().opacity(), 0.75);
  }
  ASSERT_TRUE(cards->bgImgView()->image());
  EXPECT_FALSE(isGrey(cards->bgImgView()->image()));

  // Owned cards carry the badge on the coloured frame; the others a grey frame and no badge.
  const auto& owned = *cards->cardsAry()[1];
  // An owned card holds its picture and the skin_have badge as subviews, with skinHaveBox.png as
  // its layer contents.
  ASSERT_EQ(owned.subviews().size(), 2u);
  EXPECT_EQ(testsupport::pictureName(
                std::static_pointer_cast<platform::ImageView>(owned.subviews()[1])->image()),
            "skin_have");
  EXPECT_EQ(owned.layer().contents()->name(), "skinHaveBox.png");
  const auto& notOwned = *cards->cardsAry()[3];
  // A not-owned card keeps only its picture, under a grey frame.
  ASSERT_EQ(notOwned.subviews().size(), 1u);
  EXPECT_TRUE(isGrey(notOwned.layer().contents()));
  EXPECT_FALSE(
      isGrey(std::static_pointer_cast<platform::ImageView>(notOwned.subviews()[0])->image()))
      << "its picture stays in colour";
  EXPECT_TEXT_SNAPSHOT("SkinDetailVC_deck",
                       platform::replaceAll(platform::describeScreen(), sim().baseUrl(), "SIM"));
}

// A skin's picture far larger than the background is blurred and greyed at the background's
// size: the effects cost what shows, not what came.
TEST_F(SkinPages, AHugeSkinPictureIsBlurredAtTheSizeItShows) {
  // A 3000 × 4000 picture of one colour, drawn at scale 1 and served as PNG on its own route.
  platform::BitmapContext painter(platform::Size{3000, 4000}, 1.0);
  painter.fillRect(platform::Rect(0, 0, 3000, 4000), platform::Color::rgb(0.8, 0.2, 0.1));
  const std::string png = painter.makeImage()->pngData();
  sim().server().route("GET", "/img/skin/huge.png", [&png](const auto&) {
    sim::HttpReply reply;
    reply.body = png;
    reply.contentType = "image/png";
    return reply;
  });
  Json row = fiveSkinRow();
  // Every skin points at the huge picture, and the deck opens on index 3.
  for (auto& skin : row["skin"]) skin["simg"] = sim().baseUrl() + "/img/skin/huge.png";
  auto deck = openDeck(row, 3);
  ASSERT_TRUE(testsupport::waitForTransitions());
  settleDeck();
  auto background = deck->cardScrollView()->bgImgView()->image();
  ASSERT_TRUE(background);
  EXPECT_TRUE(isGrey(background)) << "the fourth skin is not owned";
  // The background may hold at most its shown size times the screen scale in pixels, rounded; a
  // background kept at the 3000-pixel source width would fail this.
  const platform::Size shown = CardsView::backgroundSize();
  const double scale = platform::Device::screenScale();
  EXPECT_LE(background->pixels().width, std::lround(shown.width * scale));
  EXPECT_LE(background->pixels().height, std::lround(shown.height * scale));
}

// A row without skins does not come from the list; the deck then opens empty, without a card
// or a name.
TEST_F(SkinPages, ADeckWithoutSkinsOpensEmpty) {
  auto deck = openDeck({{"hero", {{"hid", 7}, {"hname", "幽影刺客"}}}, {"skin", Json::array()}}, 0);
  ASSERT_TRUE(testsupport::waitForTransitions());
  settleDeck();
  // The title comes from the hero even with no skins.
  EXPECT_EQ(deck->navigationItem()->title(), "幽影刺客");
  auto cards = deck->cardScrollView();
  EXPECT_THAT(cards->cardsAry(), IsEmpty());
  EXPECT_EQ(cards->nameLab()->text(), "");
  EXPECT_FALSE(cards->bgImgView()->image());
  ASSERT_TRUE(platform::goBack());
  EXPECT_TRUE(testsupport::waitForTransitions());
  // Back leaves only the Mine root on the stack.
  EXPECT_EQ(mineStack().viewControllers().size(), 1u);
}

TEST_F(SkinPages, AJumpToTheFourthCardKeepsIndexNameDotsAndBackgroundTogether) {
  // Both paths must end in the same state; the animated one is also checked half-way.
  for (bool animated : {true, false}) {
    SCOPED_TRACE(animated ? "animated" : "at once");
    auto deck = openDeck(fiveSkinRow(), 0);
    ASSERT_TRUE(testsupport::waitForTransitions());
    settleDeck();
    auto cards = deck->cardScrollView();
    cards->scrollToIndex(3, animated);
    if (animated) {
      // Half-way the strip passes the cards between; the deck already stands on the target.
      loop().advance(0.15);
      // At 0.15 seconds the strip lies between card 0 and card 3, 0 < x < 3 × 217.6 = 652.8, while
      // index, name and dot already show card 3.
      EXPECT_GT(cards->scrollView()->contentOffset().x, 0);
      EXPECT_LT(cards->scrollView()->contentOffset().x, 3 * cards->pitch());
      EXPECT_EQ(cards->currentCard(), 3);
      EXPECT_EQ(cards->nameLab()->text(), "皮肤3");
      EXPECT_EQ(cards->pageControl()->currentPage(), 3);
    }
    settleDeck();
    // At rest the offset is exactly three pitches.
    EXPECT_EQ(cards->scrollView()->contentOffset().x, 3 * cards->pitch());
    EXPECT_EQ(cards->currentCard(), 3);
    EXPECT_EQ(cards->nameLab()->text(), "皮肤3");
    EXPECT_EQ(cards->pageControl()->currentPage(), 3);
    EXPECT_TRUE(isGrey(cards->bgImgView()->image())) << "the fourth skin is not owned";
    EXPECT_TRUE(cards->cardsAry()[3]->layer().transform().isIdentity());
    // The neighbours turn opposite ways: the card before by -0.002, the card after by 0.002.
    EXPECT_EQ(cards->cardsAry()[2]->layer().transform(), SkinDetailVC::turnedTransform(-0.002));
    EXPECT_EQ(cards->cardsAry()[4]->layer().transform(), SkinDetailVC::turnedTransform(0.002));
    // Back to the root so the next pass pushes a new deck.
    backToMine();
  }
}

TEST_F(SkinPages, DraggingPastMostOfAPitchMovesOneCard) {
  auto deck = openDeck(fiveSkinRow(), 0);
  ASSERT_TRUE(testsupport::waitForTransitions());
  settleDeck();
  auto cards = deck->cardScrollView();
  const double p = cards->pitch();
  // A drag of 0.4 of a pitch falls short, and the deck settles back on card 0.
  ASSERT_TRUE(platform::scroll(*cards->scrollView(), -0.4 * p, 0));
  settleDeck();
  EXPECT_EQ(cards->currentCard(), 0);
  EXPECT_EQ(cards->nameLab()->text(), "皮肤0");

  // A full pitch moves one card; card 0, now before the current one, turns by -0.002.
  ASSERT_TRUE(platform::scroll(*cards->scrollView(), -p, 0));
  settleDeck();
  EXPECT_EQ(cards->currentCard(), 1);
  EXPECT_EQ(cards->nameLab()->text(), "皮肤1");
  EXPECT_EQ(cards->pageControl()->currentPage(), 1);
  EXPECT_EQ(cards->cardsAry()[0]->layer().transform(), SkinDetailVC::turnedTransform(-0.002));
  EXPECT_EQ(cards->cardsAry()[0]->layer().opacity(), 1) << "resting on a page";
  EXPECT_FALSE(isGrey(cards->bgImgView()->image()));
}

}  // namespace
