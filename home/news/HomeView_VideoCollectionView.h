#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "home/news/CategoryStrip.h"

namespace varsk {

class HomeView_VideoCollectionViewDelegate {
 public:
  virtual ~HomeView_VideoCollectionViewDelegate() = default;
  // The player chose the title at `index`.
  virtual void collectionSwitch(std::int64_t /*index*/) {}
};

// The category strip of the video list: titles a third of the 320-point screen wide, three to a
// page.
class HomeView_VideoCollectionView : public CategoryStrip {
 public:
  static constexpr double kItemWidth = 320.0 / 3;
  static constexpr const char* kCellIdentifier = "VideoCollectionCellID";

  // `title` is not used.
  HomeView_VideoCollectionView(const platform::Rect& frame, const std::string& title);

  std::shared_ptr<HomeView_VideoCollectionViewDelegate> delegate() const {
    return delegate_.lock();
  }
  void setDelegate(std::weak_ptr<HomeView_VideoCollectionViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 protected:
  TitleParts titleParts(platform::CollectionViewCell& cell) const override;
  void collectionSwitch(std::int64_t index) override;

 private:
  std::weak_ptr<HomeView_VideoCollectionViewDelegate> delegate_;
};

}  // namespace varsk
