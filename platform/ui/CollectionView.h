#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class CollectionView;

inline constexpr const char* kCollectionElementKindSectionHeader = "SectionHeader";
inline constexpr const char* kCollectionElementKindSectionFooter = "SectionFooter";

enum CollectionViewScrollPosition : unsigned {
  kCollectionViewScrollPositionNone = 0,
  kCollectionViewScrollPositionTop = 1u << 0,
  kCollectionViewScrollPositionCenteredVertically = 1u << 1,
  kCollectionViewScrollPositionBottom = 1u << 2,
  kCollectionViewScrollPositionLeft = 1u << 3,
  kCollectionViewScrollPositionCenteredHorizontally = 1u << 4,
  kCollectionViewScrollPositionRight = 1u << 5,
};

class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;
  virtual int numberOfSections(CollectionView&) { return 1; }
  virtual int numberOfItems(CollectionView&, int section) = 0;
  virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, const IndexPath&) = 0;
  virtual std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(
      CollectionView&, const std::string& /*kind*/, const IndexPath&) {
    return nullptr;
  }
};

class CollectionViewDelegate : public virtual ScrollViewDelegate {
 public:
  virtual bool shouldSelectItem(CollectionView&, const IndexPath&) { return true; }
  virtual void didSelectItem(CollectionView&, const IndexPath&) {}
  virtual void didDeselectItem(CollectionView&, const IndexPath&) {}
  virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
};

// Sizes and spacing per item or section; the defaults are the flow layout's own values.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
 public:
  virtual Size sizeForItem(CollectionView&, CollectionViewFlowLayout& layout, const IndexPath&) {
    return layout.itemSize();
  }
  virtual EdgeInsets insetForSection(CollectionView&, CollectionViewFlowLayout& layout, int) {
    return layout.sectionInset();
  }
  virtual double minimumLineSpacingForSection(CollectionView&, CollectionViewFlowLayout& layout,
                                              int) {
    return layout.minimumLineSpacing();
  }
  virtual double minimumInteritemSpacingForSection(CollectionView&,
                                                   CollectionViewFlowLayout& layout, int) {
    return layout.minimumInteritemSpacing();
  }
  virtual Size referenceSizeForHeader(CollectionView&, CollectionViewFlowLayout& layout, int) {
    return layout.headerReferenceSize();
  }
  virtual Size referenceSizeForFooter(CollectionView&, CollectionViewFlowLayout& layout, int) {
    return layout.footerReferenceSize();
  }
};

// Items laid out by a flow layout. Like a table, it asks its data source lazily and builds
// cells only for the items inside its bounds; cells come from registered factories by reuse
// identifier.
class CollectionView : public ScrollView {
 public:
  using CellFactory = std::function<std::shared_ptr<CollectionViewCell>(const Rect&)>;

  CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout);

  const std::shared_ptr<CollectionViewFlowLayout>& collectionViewLayout() const { return layout_; }
  void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
  std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
  std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return delegate_.lock(); }
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
  const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<View> view);

  template <class T>
  void registerCell(const std::string& identifier) {
    registerCell(identifier, [](const Rect& frame) {
      return std::static_pointer_cast<CollectionViewCell>(std::make_shared<T>(frame));
    });
  }
  void registerCell(const std::string& identifier, CellFactory factory);
  // A cell put aside under the identifier, else a new one from its factory (an unregistered
  // identifier is a programming error).
  std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& identifier,
                                                          const IndexPath& path);

  void reloadData();

  int numberOfSections();
  int numberOfItems(int section);
  // The frame of an item in the content (empty when there is none).
  Rect frameForItem(const IndexPath& path);
  std::optional<IndexPath> indexPathForItem(Point point);
  std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
  std::vector<IndexPath> indexPathsForVisibleItems();
  std::vector<std::shared_ptr<CollectionViewCell>> visibleCells();
  std::shared_ptr<CollectionViewCell> cellForItem(const IndexPath& path);
  std::shared_ptr<CollectionReusableView> supplementaryView(const std::string& kind, int section);

  // From code: no delegate is told.
  void selectItem(std::optional<IndexPath> path, bool animated, unsigned scrollPosition);
  void deselectItem(const IndexPath& path, bool animated);
  void scrollToItem(const IndexPath& path, unsigned scrollPosition, bool animated);

  // The cell the data source makes for any item, visible or not; the view does not keep it.
  std::shared_ptr<CollectionViewCell> buildCell(const IndexPath& path);
  // What a tap on the item does: selection through the delegate.
  void tapItem(const IndexPath& path);

  Size contentSize() const override;
  void layoutSubviews() override;
  void touchesBegan(const std::vector<Touch>& touches) override;
  void touchesEnded(const std::vector<Touch>& touches) override;

 protected:
  void contentOffsetDidChange() override;
  void boundsDidChange(const Rect& oldBounds) override;

 private:
  void ensureLayout() const;
  void invalidate(bool keepSelection);
  void enqueue(const std::shared_ptr<CollectionReusableView>& view);

  std::shared_ptr<CollectionViewFlowLayout> layout_;
  std::weak_ptr<CollectionViewDataSource> dataSource_;
  std::weak_ptr<CollectionViewDelegate> delegate_;
  bool allowsSelection_ = true;
  bool allowsMultipleSelection_ = false;
  std::shared_ptr<View> backgroundView_;
  mutable bool layoutValid_ = false;
  std::map<std::string, CellFactory> cellFactories_;
  std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>> pool_;
  std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
  std::map<std::pair<std::string, int>, std::shared_ptr<CollectionReusableView>> supplementary_;
  std::set<IndexPath> selected_;
  bool building_ = false;
};

}  // namespace platform
