/*
 * Screen for one hero. When its view loads it sets the title from the hero's record, lays out the
 * title strip and the paging scroll view, then asks the service for the hero's detail. Once a
 * successful reply arrives, the three pages are built from it side by side inside the pager. From
 * then on the strip and swipes move between the pages through the two delegate callbacks. A tap on
 * a recommended item in the second page comes back here and opens that item's detail. `heroDic_`
 * must be set before the view loads, because both the title and the request read it.
 */
#include "encyclopedia/hero/HeroDetailVC.h"

#include <vector>

#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "encyclopedia/hero/HeroDetail_first.h"
#include "encyclopedia/hero/HeroDetail_third.h"
#include "encyclopedia/hero/HeroPager.h"
#include "encyclopedia/prop/PropDetailVC.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kBackImage = "back.png";
// Each of the three strip titles takes a third of 296 points, about 98.67.
constexpr float kStripItemWidth = 296.0f / 3;
constexpr float kStripInset = 12;
const std::vector<std::string> kPageTitles = {"英雄简介", "基本攻略", "灵技能"};

constexpr const char* kDetailEvent = "event_HeroDetail";
constexpr const char* kDetailLabel = "英雄详情";
constexpr const char* kDetailSuccessEvent = "event_HeroDetailSuccess";
constexpr const char* kDetailSuccessLabel = "英雄详情成功";
constexpr const char* kRequestFailedText = "请求失败，请稍后重试!";

}  // namespace

void HeroDetailVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  navigationItem()->setTitle(platform::jsonText(heroDic_, "hName"));
  setLeftBtnWithImgName(kBackImage);
  // The strip and the pager must exist before the request, because the reply's pages go straight
  // into `scrollView_`.
  createCollectionView();
  createScrollView();
  getHeroDetailFromServer();
}

void HeroDetailVC::didReceiveMemoryWarning() {
  BaseNavigationViewController::didReceiveMemoryWarning();
}

void HeroDetailVC::createCollectionView() {
  collectionView_ =
      addHeroStrip(*view(), kPageTitles, kStripItemWidth, kStripInset, sharedAs<HeroDetailVC>());
}

void HeroDetailVC::createScrollView() {
  scrollView_ = addHeroPager(*view(), kPageTitles.size(), sharedAs<HeroDetailVC>());
}

void HeroDetailVC::getHeroDetailFromServer() {
  trackEvent(kDetailEvent, kDetailLabel);
  auto self = sharedAs<HeroDetailVC>();
  // A record without an integer "hid" asks for hero 0.
  const auto heroid = static_cast<int>(platform::jsonInteger(heroDic_, "hid").value_or(0));
  // The first callback gets the reply with a success flag; the second gets a failure text, ignores
  // it and shows the general request-failed message over the view.
  AFNetWorkTool::sharedClient().getHeroDetailWithHeroid(
      heroid, [self](const Json& content, bool ok) { self->heroDetailArrived(content, ok); },
      [self](const std::string&) { ToolForCoding::showHUD(kRequestFailedText, *self->view()); },
      true);
}

void HeroDetailVC::heroDetailArrived(const Json& content, bool ok) {
  // A reply that arrives but is flagged as failed shows the screen's own failure text and builds
  // no pages.
  if (!ok) {
    ToolForCoding::showHUD(kFailedText, *view());
    return;
  }
  trackEvent(kDetailSuccessEvent, kDetailSuccessLabel);
  createHeroViewsWithDic(content);
  createHeroRaidersWithDic(content);
  createHeroSkillWithDic(content);
}

platform::Rect HeroDetailVC::pageFrame(int page) const { return heroPageFrame(page); }

void HeroDetailVC::createHeroViewsWithDic(const Json& dic) {
  auto page = platform::make<HeroDetail_first>(pageFrame(0), dic);
  page->setBackgroundColor(platform::Color::whiteColor());
  scrollView_->addSubview(page);
}

void HeroDetailVC::createHeroRaidersWithDic(const Json& dic) {
  auto page = platform::make<HeroDetail_second>(pageFrame(1), dic);
  page->setBackgroundColor(platform::Color::whiteColor());
  // Only the second page calls back, when one of its item pictures is tapped.
  page->setDelegate(sharedAs<HeroDetailVC>());
  scrollView_->addSubview(page);
}

void HeroDetailVC::createHeroSkillWithDic(const Json& dic) {
  auto page = platform::make<HeroDetail_third>(pageFrame(2), dic);
  page->setBackgroundColor(platform::Color::whiteColor());
  scrollView_->addSubview(page);
}

// The strip's index moves the pager straight to that page.
void HeroDetailVC::collectionCellSwitch(std::int64_t index) { showHeroPage(*scrollView_, index); }

void HeroDetailVC::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  markHeroPage(*collectionView_, scrollView);
}

// The id arrives as the tapped picture's tag less the second page's tag base.
void HeroDetailVC::propRecommendTap(std::int32_t itemId) {
  auto detail = platform::make<PropDetailVC>();
  detail->setItemId(itemId);
  pushPage(*this, detail);
}

}  // namespace varsk
