#include "encyclopedia/hero/HomeVC_hero.h"

#include <cmath>
#include <string>
#include <vector>

#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/kit/Skin.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "encyclopedia/hero/HeroDetailVC.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kTitle = "英雄";
constexpr const char* kBackImage = "back.png";
constexpr const char* kStripName = "HomeView_MeansView_collection";
constexpr double kStripHeight = 40;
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

double screenWidth() { return platform::Device::screenWidth(); }

// The pages' height: the screen under the navigation bar (the view's height once pushed; it is
// still the whole screen while it loads) less the strip.
double pageHeight() {
  return platform::Device::screenHeight() - platform::NavigationBar::kStatusBarHeight -
         platform::NavigationBar::kHeight - kStripHeight;
}

}  // namespace

void HomeVC_hero::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  navigationItem()->setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  country_first_ = Json::array();
  country_second_ = Json::array();
  country_third_ = Json::array();
  createCollectionView();
  createScrollView();
  getHeroListFromServer();
}

void HomeVC_hero::didReceiveMemoryWarning() {
  BaseNavigationViewController::didReceiveMemoryWarning();
}

void HomeVC_hero::createCollectionView() {
  collectionView_ = platform::make<HomeView_MeansView>(
      platform::Rect(0, 0, screenWidth(), kStripHeight), kStripName, kStripItemWidth, kStripInset);
  collectionView_->refreshCollectionViewWithAry(kCampTitles);
  collectionView_->setBackgroundColor(Skin::background());
  collectionView_->setDelegate(sharedAs<HomeVC_hero>());
  view()->addSubview(collectionView_);
}

void HomeVC_hero::createScrollView() {
  const double w = screenWidth(), h = pageHeight();
  scrollView_ = platform::make<platform::ScrollView>(platform::Rect(0, kStripHeight, w, h));
  scrollView_->setBackgroundColor(platform::Color::clear());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setBounces(false);
  scrollView_->setClipsToBounds(true);
  scrollView_->setScrollEnabled(true);
  scrollView_->setPagingEnabled(true);
  scrollView_->setContentSize({kCampTitles.size() * w, h});
  scrollView_->setDelegate(sharedAs<HomeVC_hero>());
  view()->addSubview(scrollView_);
}

void HomeVC_hero::getHeroListFromServer() {
  trackEvent(kListEvent, kListLabel);
  auto self = sharedAs<HomeVC_hero>();
  AFNetWorkTool::sharedClient().getHeroListSuccess(
      [self](const Json& content, bool ok) { self->heroListArrived(content, ok); },
      [self](const std::string&) { ToolForCoding::showHUD(kRequestFailedText, *self->view()); },
      true);
}

void HomeVC_hero::heroListArrived(const Json& content, bool ok) {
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
  createCountryViewWithAry(country_first_, 0);
  createCountryViewWithAry(country_second_, 1);
  createCountryViewWithAry(country_third_, 2);
}

void HomeVC_hero::createCountryViewWithAry(const Json& ary, int colType) {
  const double w = screenWidth();
  auto page = platform::make<HeroView>(platform::Rect(colType * w, 0, w, pageHeight()), ary);
  page->setBackgroundColor(platform::Color::whiteColor());
  page->setDelegate(sharedAs<HomeVC_hero>());
  scrollView_->addSubview(page);
}

void HomeVC_hero::collectionCellSwitch(std::int64_t index) {
  scrollView_->setContentOffset({static_cast<double>(index) * screenWidth(), 0}, false);
}

void HomeVC_hero::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  collectionView_->selectCollectionWithNum(
      static_cast<std::int64_t>(std::trunc(scrollView.contentOffset().x / screenWidth())));
}

void HomeVC_hero::imgTapWithDic(const Json& hero) {
  auto detail = platform::make<HeroDetailVC>();
  detail->setHeroDic(hero);
  pushPage(*this, detail);
}

}  // namespace varsk
