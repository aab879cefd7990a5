#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "home/news/CategoryListView.h"
#include "home/news/HomeCell_video.h"
#include "home/news/HomeView_VideoCollectionView.h"

namespace varsk {

// The video side of the news and video tab: the video categories across the top and the
// current category's videos below, two to a row. A tapped video goes out with
// "MediaNotification".
class HomeView_video : public CategoryListView,
                       public HomeView_VideoCollectionViewDelegate,
                       public HomeCell_VideoDelegate {
 public:
  // Builds the list with the first category current and starts loading its page 1.
  HomeView_video(const platform::Rect& frame, std::vector<std::string> titleAry,
                 platform::Json columAry);

  // Page `pageIndex` of the videos of item `itemId` in category `categoryId`.
  void getServerDataWithPageIndex(std::int32_t pageIndex, std::int64_t itemId,
                                  std::int64_t categoryId);

  void collectionSwitch(std::int64_t index) override;
  void videoCellClickWithCell(HomeCell_video& cell, int btn) override;

  int numberOfRows(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath& path) override;
  double heightForRow(platform::TableView&, const platform::IndexPath&) override {
    return HomeCell_video::kHeight;
  }
  void willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                       const platform::IndexPath&) override;

 protected:
  void requestPage(std::int32_t page, std::uint64_t ticket) override;

 private:
  void send(std::int32_t pageIndex, std::int64_t itemId, std::int64_t categoryId,
            std::uint64_t ticket);
};

}  // namespace varsk
