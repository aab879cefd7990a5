#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace varsk {

// What the news and video strips share: a horizontally paging strip of equally wide category
// titles across a list, exactly one selected (accent colour and underline), the others dark
// grey. A tap on another title selects it and tells the strip's delegate.
class CategoryStrip : public platform::View {
 public:
  ~CategoryStrip() override;

  // Shows the titles with the first one selected; the delegate is not told.
  void refreshCollectionViewWithAry(std::vector<std::string> titles);

  const std::vector<std::string>& titleAry() const { return titleAry_; }
  const std::shared_ptr<platform::CollectionView>& collectionView() const {
    return collectionView_;
  }
  // "1" for the selected title, "0" for every other.
  const std::vector<std::string>& selectAry() const { return selectAry_; }
  std::int64_t topSelected() const { return topSelected_; }
  double itemWidth() const { return itemWidth_; }

 protected:
  // The two parts of a title cell the strip sets.
  struct TitleParts {
    platform::Label& titleLab;
    platform::View& line;
  };

  CategoryStrip(const platform::Rect& frame, double itemWidth, std::string reuseIdentifier,
                platform::CollectionView::CellFactory titleCell);

  virtual TitleParts titleParts(platform::CollectionViewCell& cell) const = 0;
  // Tells the delegate, when there is one, that the player chose another title.
  virtual void collectionSwitch(std::int64_t index) = 0;

 private:
  // The collection view's data source and delegate, owned by the strip.
  class Source;
  void markSelected(std::int64_t index);
  int numberOfItems() const;
  std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view,
                                                            const platform::IndexPath& path);
  void didSelectItem(std::int64_t index);

  double itemWidth_;
  std::string reuseIdentifier_;
  std::vector<std::string> titleAry_;
  std::shared_ptr<platform::CollectionView> collectionView_;
  std::vector<std::string> selectAry_;
  std::int64_t topSelected_ = 0;
  std::shared_ptr<Source> source_;
};

}  // namespace varsk
