#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

namespace platform {
class SearchBar;
class SearchBarDelegate;
class TableView;
}  // namespace platform

namespace varsk {

// The search bar along the top and the table under it that the friend list and the add-friend
// page both have.
std::shared_ptr<platform::SearchBar> makeFriendSearchBar(
    std::shared_ptr<platform::SearchBarDelegate> delegate, const std::string& placeholder);
// Fills the page's `bounds` below the search bar and above the navigation and status bars.
std::shared_ptr<platform::TableView> makeFriendTable(const platform::Rect& bounds,
                                                     double rowHeight);

}  // namespace varsk
