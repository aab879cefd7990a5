/*
 * Lays out the strip-and-pager arrangement on the screen: a 40-point title strip at the top and,
 * under it, a horizontally paging scroll view. Each page is one screen wide and as tall as the
 * space left. Page frames, the jump to a chosen page and the page marked after a swipe all use the
 * screen width, so a page index and a horizontal offset convert into each other by multiplying or
 * dividing by it.
 */
#include "encyclopedia/hero/HeroPager.h"

#include <cmath>
#include <utility>

#include "app/kit/Skin.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationBar.h"

namespace varsk {

namespace {

constexpr const char* kStripName = "HomeView_MeansView_collection";
constexpr double kStripHeight = 40;

double screenWidth() { return platform::Device::screenWidth(); }

// The pages' height: the screen under the navigation bar (the view's height once pushed; it is
// still the whole screen while it loads) less the strip.
double pageHeight() {
  return platform::Device::screenHeight() - platform::NavigationBar::kStatusBarHeight -
         platform::NavigationBar::kHeight - kStripHeight;
}

}  // namespace

std::shared_ptr<HomeView_MeansView> addHeroStrip(
    platform::View& into, const std::vector<std::string>& titles, float itemWidth, float inset,
    std::weak_ptr<HomeView_MeansViewDelegate> delegate) {
  auto strip = platform::make<HomeView_MeansView>(platform::Rect(0, 0, screenWidth(), kStripHeight),
                                                  kStripName, itemWidth, inset);
  strip->refreshCollectionViewWithAry(titles);
  strip->setBackgroundColor(Skin::background());
  strip->setDelegate(std::move(delegate));
  into.addSubview(strip);
  return strip;
}

std::shared_ptr<platform::ScrollView> addHeroPager(
    platform::View& into, std::size_t pages, std::weak_ptr<platform::ScrollViewDelegate> delegate) {
  const double w = screenWidth(), h = pageHeight();
  auto pager = platform::make<platform::ScrollView>(platform::Rect(0, kStripHeight, w, h));
  pager->setBackgroundColor(platform::Color::clear());
  pager->setShowsHorizontalScrollIndicator(false);
  pager->setShowsVerticalScrollIndicator(false);
  // With bouncing off and paging on, a swipe settles on a whole page.
  pager->setBounces(false);
  pager->setClipsToBounds(true);
  pager->setScrollEnabled(true);
  pager->setPagingEnabled(true);
  // The content width is the page count times the screen width: three pages on a 375-point screen
  // give 1125.
  pager->setContentSize({pages * w, h});
  pager->setDelegate(std::move(delegate));
  into.addSubview(pager);
  return pager;
}

platform::Rect heroPageFrame(int index) {
  // On a 375-point screen, page 2 starts at x = 750.
  return {index * screenWidth(), 0, screenWidth(), pageHeight()};
}

void showHeroPage(platform::ScrollView& pager, std::int64_t index) {
  // The offset is the index times the screen width, so index 1 on a 375-point screen gives 375.
  pager.setContentOffset({static_cast<double>(index) * screenWidth(), 0}, false);
}

void markHeroPage(HomeView_MeansView& strip, const platform::ScrollView& pager) {
  // Truncation rounds a partly shown page down: offsets of 750 and of 760 on a 375-point screen
  // both mark page 2.
  strip.selectCollectionWithNum(
      static_cast<std::int64_t>(std::trunc(pager.contentOffset().x / screenWidth())));
}

}  // namespace varsk
