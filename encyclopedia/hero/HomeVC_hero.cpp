/*
 * Shows the hero list as three swipeable camp pages. On load it builds the title strip and the
 * pager, then asks the server once. A successful answer is sorted by "hForces" into three camps,
 * and each camp becomes a HeroView page whose taps come back here as imgTapWithDic, which pushes
 * the hero's detail page. Strip taps move the pager through showHeroPage, and a finished swipe
 * marks the strip through markHeroPage.
 */
#include "encyclopedia/hero/HomeVC_hero.h"

#include <string>
#include <vector>

#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "encyclopedia/hero/HeroDetailVC.h"
#include "encyclopedia/hero/HeroPager.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kTitle = "英雄";
constexpr const char* kBackImage = "back.png";
constexpr float kStripItemWidth = 200.0f / 3;
constexpr float kStripInset = 60;
const std::vector<std::string> kCampTitles = {"蜀国", "魏国", "中立"};
// Camp codes of `hForces`; any other code is a neutral hero.
constexpr long long kForcesShu = 2;
constexpr long long kForcesWei = 3;

constexpr const char* kListEvent = "event_HeroList";
constexpr const char* kListLabel = "英雄列表";
constexpr const char* kListSuccessEvent = "event_HeroListSuccess";
constexpr const char* kListSuccessLabel = "英雄列表成功";
constexpr const char* kRequestFailedText = "请求失败，请稍后重试!";

}  // namespace

void HomeVC_hero::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  navigationItem()->setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  country_first_ = Json::array();
  country_second_ = Json::array();
  country_third_ = Json::array();
  // Strip and pager must exist before the request: heroListArrived adds pages to the pager, and
  // the end of a swipe reads the strip.
  createCollectionView();
  createScrollView();
  getHeroListFromServer();
}

void HomeVC_hero::didReceiveMemoryWarning() {
  BaseNavigationViewController::didReceiveMemoryWarning();
}

void HomeVC_hero::createCollectionView() {
  collectionView_ =
      addHeroStrip(*view(), kCampTitles, kStripItemWidth, kStripInset, sharedAs<HomeVC_hero>());
}

void HomeVC_hero::createScrollView() {
  scrollView_ = addHeroPager(*view(), kCampTitles.size(), sharedAs<HomeVC_hero>());
}

void HomeVC_hero::getHeroListFromServer() {
  trackEvent(kListEvent, kListLabel);
  // Both callbacks hold the controller, so it stays alive until the request ends.
  auto self = sharedAs<HomeVC_hero>();
  AFNetWorkTool::sharedClient().getHeroListSuccess(
      [self](const Json& content, bool ok) { self->heroListArrived(content, ok); },
      [self](const std::string&) { ToolForCoding::showHUD(kRequestFailedText, *self->view()); },
      true);
}

void HomeVC_hero::heroListArrived(const Json& content, bool ok) {
  // A failed answer shows kFailedText, while a failed request shows the retry text of the error
  // callback; either way no page is built.
  if (!ok) {
    ToolForCoding::showHUD(kFailedText, *view());
    return;
  }
  trackEvent(kListSuccessEvent, kListSuccessLabel);
  // Content that is not a list of heroes shows as a list without heroes; entries that are no
  // hero records are left out.
  if (content.is_array()) {
    for (const auto& hero : content) {
      if (!hero.is_object()) continue;
      // Code 2 goes to the first page, 3 to the second, and any other code, or none, to the third.
      switch (platform::jsonInteger(hero, "hForces").value_or(0)) {
        case kForcesShu:
          country_first_.push_back(hero);
          break;
        case kForcesWei:
          country_second_.push_back(hero);
          break;
        default:
          country_third_.push_back(hero);
          break;
      }
    }
  }
  // All three pages are built even when a camp is empty; the index picks the page's frame in the
  // pager.
  createCountryViewWithAry(country_first_, 0);
  createCountryViewWithAry(country_second_, 1);
  createCountryViewWithAry(country_third_, 2);
}

void HomeVC_hero::createCountryViewWithAry(const Json& ary, int colType) {
  auto page = platform::make<HeroView>(heroPageFrame(colType), ary);
  page->setBackgroundColor(platform::Color::whiteColor());
  // The page keeps only a weak reference, so it does not keep this controller alive.
  page->setDelegate(sharedAs<HomeVC_hero>());
  scrollView_->addSubview(page);
}

void HomeVC_hero::collectionCellSwitch(std::int64_t index) { showHeroPage(*scrollView_, index); }

void HomeVC_hero::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  markHeroPage(*collectionView_, scrollView);
}

void HomeVC_hero::imgTapWithDic(const Json& hero) {
  auto detail = platform::make<HeroDetailVC>();
  detail->setHeroDic(hero);
  pushPage(*this, detail);
}

}  // namespace varsk
