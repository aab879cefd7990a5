#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "home/news/CategoryStrip.h"

namespace varsk {

class HomeView_CollectionViewDelegate {
 public:
  virtual ~HomeView_CollectionViewDelegate() = default;
  // The player chose the title at `index`.
  virtual void collectionSwitch(std::int64_t /*index*/) {}
};

// The category strip of the news list: titles 64 points wide, five to a page on a 320-point
// screen.
class HomeVIew_CollectionView : public CategoryStrip {
 public:
  static constexpr double kItemWidth = 64;
  static constexpr const char* kCellIdentifier = "HomeVIew_CollectionViewCell_ID";

  // `title` is not used.
  HomeVIew_CollectionView(const platform::Rect& frame, const std::string& title);

  std::shared_ptr<HomeView_CollectionViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HomeView_CollectionViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 protected:
  TitleParts titleParts(platform::CollectionViewCell& cell) const override;
  void collectionSwitch(std::int64_t index) override;

 private:
  std::weak_ptr<HomeView_CollectionViewDelegate> delegate_;
};

}  // namespace varsk
