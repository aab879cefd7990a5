/*
 * Builds the two views a friend search page stacks: a full-width search bar at the top and a table
 * right under it. The table's frame is derived from the same constants, so it assumes the bar is
 * 44 points tall and sits at y 0.
 */
#include "im/friends/FriendSearchPage.h"

#include "app/kit/Skin.h"
#include "app/widgets/ListSearch.h"
#include "platform/foundation/Device.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

namespace varsk {

namespace {
// Height taken off the page for the status and navigation bars above the content.
constexpr double kTopBars = 64;
constexpr double kSearchBarHeight = 44;
}  // namespace

std::shared_ptr<platform::SearchBar> makeFriendSearchBar(
    std::shared_ptr<platform::SearchBarDelegate> delegate, const std::string& placeholder) {
  auto bar = makeListSearchBar(std::move(delegate));
  bar->setFrame(platform::Rect(0, 0, platform::Device::screenWidth(), kSearchBarHeight));
  bar->setPlaceholder(placeholder);
  // The IM pages keep their green whatever the skin.
  bar->setTintColor(Skin::accent(true));
  return bar;
}

std::shared_ptr<platform::TableView> makeFriendTable(const platform::Rect& bounds,
                                                     double rowHeight) {
  // Example: bounds of 320 by 568 give a table at y 44 that is 320 wide and 568 − 64 − 44 = 460
  // tall.
  auto table = platform::make<platform::TableView>(platform::Rect(
      0, kSearchBarHeight, bounds.size.width, bounds.size.height - kTopBars - kSearchBarHeight));
  table->setBackgroundColor(platform::Color::clear());
  table->setSeparatorInset({0, 15, 0, 0});
  table->setShowsHorizontalScrollIndicator(true);
  table->setShowsVerticalScrollIndicator(false);
  table->setRowHeight(rowHeight);
  return table;
}

}  // namespace varsk
