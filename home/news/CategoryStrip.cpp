#include "home/news/CategoryStrip.h"

#include "app/kit/Skin.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Json.h"

namespace varsk {

class CategoryStrip::Source : public platform::CollectionViewDataSource,
                              public platform::CollectionViewDelegateFlowLayout {
 public:
  explicit Source(CategoryStrip& owner) : owner_(owner) {}
  int numberOfItems(platform::CollectionView&, int) override { return owner_.numberOfItems(); }
  std::shared_ptr<platform::CollectionViewCell> cellForItem(
      platform::CollectionView& view, const platform::IndexPath& path) override {
    return owner_.cellForItem(view, path);
  }
  platform::Size sizeForItem(platform::CollectionView&, platform::CollectionViewFlowLayout&,
                             const platform::IndexPath&) override {
    return {owner_.itemWidth_, owner_.frame().height()};
  }
  void didSelectItem(platform::CollectionView&, const platform::IndexPath& path) override {
    owner_.didSelectItem(path.row);
  }

 private:
  // The strip owns this object and outlives every call the collection view makes on it.
  CategoryStrip& owner_;
};

CategoryStrip::CategoryStrip(const platform::Rect& frame, double itemWidth,
                             std::string reuseIdentifier,
                             platform::CollectionView::CellFactory titleCell)
    : platform::View(frame), itemWidth_(itemWidth), reuseIdentifier_(std::move(reuseIdentifier)) {
  setBackgroundColor(platform::Color::clear());
  setClipsToBounds(true);

  const double height = frame.height();
  auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
  layout->setScrollDirection(platform::ScrollDirection::Horizontal);
  layout->setItemSize({itemWidth_, height});
  layout->setSectionInset({});
  layout->setMinimumInteritemSpacing(0);
  layout->setMinimumLineSpacing(0);
  collectionView_ = platform::make<platform::CollectionView>(
      platform::Rect(0, 0, platform::Device::screenWidth(), height), layout);
  collectionView_->setBackgroundColor(platform::Color::clear());
  source_ = std::make_shared<Source>(*this);
  collectionView_->setDataSource(source_);
  collectionView_->setDelegate(source_);
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setShowsVerticalScrollIndicator(false);
  collectionView_->setPagingEnabled(true);
  collectionView_->registerCell(reuseIdentifier_, std::move(titleCell));
  addSubview(collectionView_);
}

CategoryStrip::~CategoryStrip() = default;

void CategoryStrip::refreshCollectionViewWithAry(std::vector<std::string> titles) {
  titleAry_ = std::move(titles);
  topSelected_ = 0;
  markSelected(0);
  collectionView_->reloadData();
}

void CategoryStrip::markSelected(std::int64_t index) {
  static const std::string kOn = "1", kOff = "0";
  std::vector<std::string> flags;
  flags.reserve(titleAry_.size());
  for (std::size_t i = 0; i < titleAry_.size(); ++i)
    flags.push_back(static_cast<std::int64_t>(i) == index ? kOn : kOff);
  selectAry_ = std::move(flags);
}

int CategoryStrip::numberOfItems() const { return static_cast<int>(titleAry_.size()); }

std::shared_ptr<platform::CollectionViewCell> CategoryStrip::cellForItem(
    platform::CollectionView& view, const platform::IndexPath& path) {
  auto cell = view.dequeueReusableCell(reuseIdentifier_, path);
  TitleParts parts = titleParts(*cell);
  parts.line.setHidden(true);
  const auto index = static_cast<std::size_t>(path.row);
  const bool selected = index < selectAry_.size() &&
                        platform::jsonInteger(platform::Json(selectAry_[index])).value_or(0) != 0;
  if (selected) parts.line.setHidden(false);
  parts.titleLab.setTextColor(selected ? Skin::accent() : platform::Color::darkGray());
  parts.titleLab.setText(index < titleAry_.size() ? titleAry_[index] : std::string());
  return cell;
}

void CategoryStrip::didSelectItem(std::int64_t index) {
  if (index == topSelected_) return;
  topSelected_ = index;
  markSelected(index);
  collectionView_->reloadData();
  collectionView_->selectItem(platform::IndexPath{0, static_cast<int>(index)}, true,
                              platform::kCollectionViewScrollPositionCenteredHorizontally);
  collectionSwitch(index);
}

}  // namespace varsk
