/*
 * Lays out a horizontal strip of equally wide titles over a collection view and tracks which one
 * is selected. The private Source object passes the collection view's data-source and delegate
 * calls back to the strip, which sizes each cell itemWidth_ wide and as tall as the strip.
 * Selection is kept twice: topSelected_ holds the index, and selectAry_ holds the "1"/"0" flags
 * that cellForItem reads, so markSelected has to run before reloadData for the cells to show it. A
 * tap goes through didSelectItem and ends in collectionSwitch; refreshCollectionViewWithAry and
 * selectFromCode change the same state without calling it.
 */
#include "app/widgets/TitleStrip.h"

#include <cstdlib>
#include <utility>

#include "app/kit/Skin.h"
#include "platform/foundation/Device.h"

namespace varsk {

namespace {
// The line's thickness; it is placed at the frame's height minus this, so it stays inside the
// strip's bottom edge even with clipping on.
constexpr double kBottomLine = 0.5;
}  // namespace

class TitleStrip::Source : public platform::CollectionViewDataSource,
                           public platform::CollectionViewDelegateFlowLayout {
 public:
  explicit Source(TitleStrip& owner) : owner_(owner) {}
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
  TitleStrip& owner_;
};

TitleStrip::TitleStrip(const platform::Rect& frame, Layout layout)
    : platform::View(frame),
      itemWidth_(layout.itemWidth),
      reuseIdentifier_(std::move(layout.reuseIdentifier)) {
  setBackgroundColor(platform::Color::clear());
  setClipsToBounds(true);
  const double height = frame.height();
  if (layout.bottomLine) {
    auto line = platform::make<platform::View>(
        platform::Rect(0, height - kBottomLine, frame.width(), kBottomLine));
    line->setBackgroundColor(platform::Color::lightGray());
    addSubview(line);
  }

  auto flow = std::make_shared<platform::CollectionViewFlowLayout>();
  flow->setItemSize({itemWidth_, height});
  flow->setScrollDirection(platform::ScrollDirection::Horizontal);
  flow->setSectionInset({});
  flow->setMinimumInteritemSpacing(0);
  flow->setMinimumLineSpacing(0);
  // The collection spans the screen's width less the inset on each side, not the strip's own
  // width: an inset of 10 on a 320-wide screen gives x 10 and width 300.
  collectionView_ = platform::make<platform::CollectionView>(
      platform::Rect(layout.inset, 0, platform::Device::screenWidth() - 2 * layout.inset, height),
      flow);
  collectionView_->setBackgroundColor(platform::Color::clear());
  // The strip keeps the Source in source_ and hands the same object to the collection view as both
  // data source and delegate.
  source_ = std::make_shared<Source>(*this);
  collectionView_->setDataSource(source_);
  collectionView_->setDelegate(source_);
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setShowsVerticalScrollIndicator(false);
  collectionView_->setPagingEnabled(layout.paging);
  collectionView_->registerCell(reuseIdentifier_, std::move(layout.titleCell));
  addSubview(collectionView_);
}

TitleStrip::~TitleStrip() = default;

void TitleStrip::refreshCollectionViewWithAry(std::vector<std::string> titles) {
  titleAry_ = std::move(titles);
  // With topSelected_ at 0, a later tap on the first title is taken as already selected and
  // ignored.
  topSelected_ = 0;
  markSelected(0);
  collectionView_->reloadData();
}

void TitleStrip::markSelected(std::int64_t index) {
  // Flags are strings; cellForItem turns them back into a number with atoi, so only "0" reads as
  // unselected.
  static const std::string kOn = "1", kOff = "0";
  std::vector<std::string> flags;
  flags.reserve(titleAry_.size());
  for (std::size_t i = 0; i < titleAry_.size(); ++i)
    flags.push_back(static_cast<std::int64_t>(i) == index ? kOn : kOff);
  selectAry_ = std::move(flags);
}

int TitleStrip::numberOfItems() const { return static_cast<int>(titleAry_.size()); }

std::shared_ptr<platform::CollectionViewCell> TitleStrip::cellForItem(
    platform::CollectionView& view, const platform::IndexPath& path) {
  auto cell = view.dequeueReusableCell(reuseIdentifier_, path);
  TitleParts parts = titleParts(*cell);
  const auto index = static_cast<std::size_t>(path.row);
  // A row past the end of selectAry_ counts as unselected, and one past titleAry_ gets empty text,
  // so the two arrays never index out of range.
  const bool selected = index < selectAry_.size() && std::atoi(selectAry_[index].c_str()) != 0;
  parts.line.setHidden(!selected);
  parts.titleLab.setTextColor(selected ? Skin::accent() : platform::Color::darkGray());
  parts.titleLab.setText(index < titleAry_.size() ? titleAry_[index] : std::string());
  return cell;
}

void TitleStrip::didSelectItem(std::int64_t index) {
  // A tap on the title already selected changes nothing and does not call collectionSwitch.
  if (index == topSelected_) return;
  topSelected_ = index;
  markSelected(index);
  collectionView_->reloadData();
  // Runs after the reload and scrolls the tapped title to the horizontal centre.
  collectionView_->selectItem(platform::IndexPath{0, static_cast<int>(index)}, true,
                              platform::kCollectionViewScrollPositionCenteredHorizontally);
  collectionSwitch(index);
}

void TitleStrip::selectFromCode(std::int64_t index) {
  if (index == topSelected_) return;
  markSelected(index);
  collectionView_->reloadData();
  // An index out of range still clears every flag and is stored in topSelected_, but nothing is
  // scrolled to; an index of -1 leaves no title selected.
  if (index >= 0 && index < numberOfItems())
    collectionView_->selectItem(platform::IndexPath{0, static_cast<int>(index)}, true,
                                platform::kCollectionViewScrollPositionCenteredHorizontally);
  topSelected_ = index;
}

}  // namespace varsk
