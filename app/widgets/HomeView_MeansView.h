#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/View.h"

namespace varsk {

class HomeView_MeansViewDelegate {
 public:
  virtual ~HomeView_MeansViewDelegate() = default;
  // The player chose another title.
  virtual void collectionCellSwitch(std::int64_t /*index*/) {}
};

// A strip of equally wide titles with the selected one underlined, switching a screen between
// its pages.
class HomeView_MeansView : public platform::View {
 public:
  // `title` is not used; `collectionWidth` is the collection's inset from each side of the
  // screen. No titles show until refreshCollectionViewWithAry().
  HomeView_MeansView(const platform::Rect& frame, const std::string& title, float cellWidth,
                     float collectionWidth);
  ~HomeView_MeansView() override;

  // Shows the titles with the first one selected.
  void refreshCollectionViewWithAry(const std::vector<std::string>& titles);
  // Selects from code (after the pages below were swiped): the delegate is not told.
  void selectCollectionWithNum(std::int64_t num);

  const std::vector<std::string>& titleAry() const { return titleAry_; }
  void setTitleAry(std::vector<std::string> titles) { titleAry_ = std::move(titles); }
  float cellWidth() const { return cellWidth_; }
  void setCellWidth(float width) { cellWidth_ = width; }
  const std::shared_ptr<platform::CollectionView>& collectionView() const {
    return collectionView_;
  }
  void setCollectionView(std::shared_ptr<platform::CollectionView> view) {
    collectionView_ = std::move(view);
  }
  const std::vector<std::string>& selectAry() const { return selectAry_; }
  void setSelectAry(std::vector<std::string> flags) { selectAry_ = std::move(flags); }
  std::int64_t topSelected() const { return topSelected_; }
  void setTopSelected(std::int64_t index) { topSelected_ = index; }
  std::shared_ptr<HomeView_MeansViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HomeView_MeansViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  static constexpr const char* kCellIdentifier = "HomeView_MeansViewCell_ID";

 private:
  // The collection view's data source and delegate, owned by the strip.
  class Source;
  void createCollectionViewWithWidth(float inset);
  void markSelected(std::int64_t index);
  int numberOfItems() const;
  std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view,
                                                            const platform::IndexPath& path);
  void didSelectItem(std::int64_t row);

  std::vector<std::string> titleAry_;
  float cellWidth_;
  std::shared_ptr<platform::CollectionView> collectionView_;
  std::vector<std::string> selectAry_;
  std::int64_t topSelected_ = 0;
  std::weak_ptr<HomeView_MeansViewDelegate> delegate_;
  std::shared_ptr<Source> source_;
};

}  // namespace varsk
