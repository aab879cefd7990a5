#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/HomeView_MeansView.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace varsk {

// What the hero list and the hero detail share: a strip of titles over pages one screen wide,
// which the strip and a swipe switch.

// The strip at the top of `into`: `titles`, each `itemWidth` wide, `inset` in from each side.
std::shared_ptr<HomeView_MeansView> addHeroStrip(
    platform::View& into, const std::vector<std::string>& titles, float itemWidth, float inset,
    std::weak_ptr<HomeView_MeansViewDelegate> delegate);
// The paging scroll view under the strip, with room for `pages` pages.
std::shared_ptr<platform::ScrollView> addHeroPager(
    platform::View& into, std::size_t pages, std::weak_ptr<platform::ScrollViewDelegate> delegate);
// Page `index` inside the pager.
platform::Rect heroPageFrame(int index);
// The strip chose page `index`.
void showHeroPage(platform::ScrollView& pager, std::int64_t index);
// A swipe came to rest: the strip marks the page it shows.
void markHeroPage(HomeView_MeansView& strip, const platform::ScrollView& pager);

}  // namespace varsk
