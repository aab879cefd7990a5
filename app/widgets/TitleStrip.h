#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace varsk {

// A strip of equally wide titles over a horizontal collection view, exactly one selected
// (accent colour and underline), the others dark grey. A tap on another title selects it and
// calls collectionSwitch(). The home tabs' means strip and the news and video strips are one.
class TitleStrip : public platform::View {
 public:
  ~TitleStrip() override;

  // Shows the titles with the first one selected; collectionSwitch() is not called.
  void refreshCollectionViewWithAry(std::vector<std::string> titles);

  const std::vector<std::string>& titleAry() const { return titleAry_; }
  const std::shared_ptr<platform::CollectionView>& collectionView() const {
    return collectionView_;
  }
  // "1" for the selected title, "0" for every other.
  const std::vector<std::string>& selectAry() const { return selectAry_; }
  std::int64_t topSelected() const { return topSelected_; }

 protected:
  // The two parts of a title cell the strip sets.
  struct TitleParts {
    platform::Label& titleLab;
    platform::View& line;
  };
  struct Layout {
    double itemWidth;
    // The collection's inset from each side of the screen.
    double inset;
    bool paging;
    // A thin grey line along the strip's bottom, under the titles.
    bool bottomLine;
    std::string reuseIdentifier;
    platform::CollectionView::CellFactory titleCell;
  };

  TitleStrip(const platform::Rect& frame, Layout layout);

  virtual TitleParts titleParts(platform::CollectionViewCell& cell) const = 0;
  // The player chose another title.
  virtual void collectionSwitch(std::int64_t index) = 0;
  // Selects from code (after the pages below were swiped): collectionSwitch() is not called.
  void selectFromCode(std::int64_t index);
  void markSelected(std::int64_t index);

  double itemWidth_;
  std::vector<std::string> titleAry_;
  std::shared_ptr<platform::CollectionView> collectionView_;
  std::vector<std::string> selectAry_;
  std::int64_t topSelected_ = 0;

 private:
  // The collection view's data source and delegate, owned by the strip.
  class Source;
  int numberOfItems() const;
  std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& view,
                                                            const platform::IndexPath& path);
  void didSelectItem(std::int64_t index);

  std::string reuseIdentifier_;
  std::shared_ptr<Source> source_;
};

}  // namespace varsk
