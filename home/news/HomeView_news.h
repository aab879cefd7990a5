#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "home/news/CategoryListView.h"
#include "home/news/HomeVIew_CollectionView.h"

namespace varsk {

// The news side of the news and video tab: the news categories across the top and the current
// category's news below, one row each. A tapped row goes out with "MediaNotification".
class HomeView_news : public CategoryListView, public HomeView_CollectionViewDelegate {
 public:
  static constexpr double kRowHeight = 70;

  // Builds the list with the first category current and starts loading its page 1.
  HomeView_news(const platform::Rect& frame, std::vector<std::string> titleAry,
                platform::Json columAry);

  // Page `pageIndex` of the category `columId` (a category's `id`, sent unchanged).
  void getServerDataWithPageIndex(std::int32_t pageIndex, const platform::Json& columId);

  void collectionSwitch(std::int64_t index) override;

  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override {
    return kRowHeight;
  }
  double heightForHeader(platform::TableView&, int) override { return 0.0001; }
  double heightForFooter(platform::TableView&, int) override { return 0.0001; }
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

  // A news date ("/Date(ms)/") as the rows show it: Shanghai time in the short date and time
  // styles; empty when the text holds no date.
  static std::string dateText(const std::string& addDate);

 protected:
  void requestPage(std::int32_t page, std::uint64_t ticket) override;

 private:
  void send(std::int32_t pageIndex, const platform::Json& columId, std::uint64_t ticket);
};

}  // namespace varsk
