#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/TitleStrip.h"

namespace varsk {

class HomeView_MeansViewDelegate {
 public:
  virtual ~HomeView_MeansViewDelegate() = default;
  // The player chose another title.
  virtual void collectionCellSwitch(std::int64_t /*index*/) {}
};

// A strip of equally wide titles with the selected one underlined, switching a screen between
// its pages.
class HomeView_MeansView : public TitleStrip {
 public:
  // `title` is not used; `collectionWidth` is the collection's inset from each side of the
  // screen. No titles show until refreshCollectionViewWithAry().
  HomeView_MeansView(const platform::Rect& frame, const std::string& title, float cellWidth,
                     float collectionWidth);
  ~HomeView_MeansView() override;

  // Shows the titles with the first one selected.
  void refreshCollectionViewWithAry(const std::vector<std::string>& titles) {
    TitleStrip::refreshCollectionViewWithAry(titles);
  }
  // Selects from code (after the pages below were swiped): the delegate is not told.
  void selectCollectionWithNum(std::int64_t num) { selectFromCode(num); }

  void setTitleAry(std::vector<std::string> titles) { titleAry_ = std::move(titles); }
  float cellWidth() const { return static_cast<float>(itemWidth_); }
  void setCellWidth(float width) { itemWidth_ = width; }
  void setCollectionView(std::shared_ptr<platform::CollectionView> view) {
    collectionView_ = std::move(view);
  }
  void setSelectAry(std::vector<std::string> flags) { selectAry_ = std::move(flags); }
  void setTopSelected(std::int64_t index) { topSelected_ = index; }
  std::shared_ptr<HomeView_MeansViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HomeView_MeansViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  static constexpr const char* kCellIdentifier = "HomeView_MeansViewCell_ID";

 protected:
  TitleParts titleParts(platform::CollectionViewCell& cell) const override;
  void collectionSwitch(std::int64_t index) override;

 private:
  std::weak_ptr<HomeView_MeansViewDelegate> delegate_;
};

}  // namespace varsk
