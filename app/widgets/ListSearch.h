#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/JsonFwd.h"
#include "platform/ui/SearchBar.h"

namespace varsk {

// The search bar over the encyclopedia's grids, and its match: a name contains the text,
// ignoring case and diacritics, over the whole list whatever the filters show.

// The bar at the top of a list page (0, 0, 320, 44), "搜索", in the skin's accent.
std::shared_ptr<platform::SearchBar> makeListSearchBar(
    std::weak_ptr<platform::SearchBarDelegate> delegate);
// Editing begins: the cancel button shows, clear, its title in the accent.
void showListSearchCancel(platform::SearchBar& bar);
void hideListSearchCancel(platform::SearchBar& bar);
// The records whose `key` contains `text`, in list order; none for an empty text.
platform::Json listRecordsMatching(const platform::Json& records, std::string_view key,
                                   std::string_view text);

}  // namespace varsk
