#include "app/widgets/HomeView_MeansView.h"

#include <cstdlib>

#include "app/kit/Skin.h"
#include "app/widgets/HomeCell_VideoCollectionView.h"
#include "platform/foundation/Device.h"

namespace varsk {

namespace {
constexpr double kBottomLine = 0.5;
}  // namespace

class HomeView_MeansView::Source : public platform::CollectionViewDataSource,
                                   public platform::CollectionViewDelegateFlowLayout {
 public:
  explicit Source(HomeView_MeansView& owner) : owner_(owner) {}
  int numberOfItems(platform::CollectionView&, int) override { return owner_.numberOfItems(); }
  std::shared_ptr<platform::CollectionViewCell> cellForItem(
      platform::CollectionView& view, const platform::IndexPath& path) override {
    return owner_.cellForItem(view, path);
  }
  platform::Size sizeForItem(platform::CollectionView&, platform::CollectionViewFlowLayout&,
                             const platform::IndexPath&) override {
    return {owner_.cellWidth_, owner_.frame().height()};
  }
  void didSelectItem(platform::CollectionView&, const platform::IndexPath& path) override {
    owner_.didSelectItem(path.row);
  }

 private:
  // The strip owns this object and outlives every call the collection view makes on it.
  HomeView_MeansView& owner_;
};

HomeView_MeansView::HomeView_MeansView(const platform::Rect& frame, const std::string& /*title*/,
                                       float cellWidth, float collectionWidth)
    : platform::View(frame), cellWidth_(cellWidth) {
  setBackgroundColor(platform::Color::clear());
  setClipsToBounds(true);
  auto line = platform::make<platform::View>(
      platform::Rect(0, frame.height() - kBottomLine, frame.width(), kBottomLine));
  line->setBackgroundColor(platform::Color::lightGray());
  addSubview(line);
  createCollectionViewWithWidth(collectionWidth);
}

HomeView_MeansView::~HomeView_MeansView() = default;

void HomeView_MeansView::createCollectionViewWithWidth(float inset) {
  const double height = frame().height();
  auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
  layout->setItemSize({cellWidth_, height});
  layout->setScrollDirection(platform::ScrollDirection::Horizontal);
  layout->setSectionInset({});
  layout->setMinimumInteritemSpacing(0);
  layout->setMinimumLineSpacing(0);
  collectionView_ = platform::make<platform::CollectionView>(
      platform::Rect(inset, 0, platform::Device::screenWidth() - 2 * inset, height), layout);
  collectionView_->setBackgroundColor(platform::Color::clear());
  source_ = std::make_shared<Source>(*this);
  collectionView_->setDataSource(source_);
  collectionView_->setDelegate(source_);
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setShowsVerticalScrollIndicator(false);
  collectionView_->setPagingEnabled(false);
  collectionView_->registerCell<HomeCell_VideoCollectionView>(kCellIdentifier);
  addSubview(collectionView_);
}

void HomeView_MeansView::refreshCollectionViewWithAry(const std::vector<std::string>& titles) {
  titleAry_ = titles;
  topSelected_ = 0;
  markSelected(0);
  collectionView_->reloadData();
}

void HomeView_MeansView::markSelected(std::int64_t index) {
  static const std::string kOn = "1", kOff = "0";
  std::vector<std::string> flags;
  flags.reserve(titleAry_.size());
  for (std::size_t i = 0; i < titleAry_.size(); ++i)
    flags.push_back(static_cast<std::int64_t>(i) == index ? kOn : kOff);
  selectAry_ = std::move(flags);
}

int HomeView_MeansView::numberOfItems() const { return static_cast<int>(titleAry_.size()); }

std::shared_ptr<platform::CollectionViewCell> HomeView_MeansView::cellForItem(
    platform::CollectionView& view, const platform::IndexPath& path) {
  auto cell = std::static_pointer_cast<HomeCell_VideoCollectionView>(
      view.dequeueReusableCell(kCellIdentifier, path));
  const auto row = static_cast<std::size_t>(path.row);
  const bool selected = row < selectAry_.size() && std::atoi(selectAry_[row].c_str()) != 0;
  cell->line()->setHidden(!selected);
  cell->titleLab()->setTextColor(selected ? Skin::accent() : platform::Color::darkGray());
  cell->titleLab()->setText(row < titleAry_.size() ? titleAry_[row] : std::string());
  return cell;
}

void HomeView_MeansView::didSelectItem(std::int64_t row) {
  if (row == topSelected_) return;
  topSelected_ = row;
  markSelected(row);
  collectionView_->reloadData();
  collectionView_->selectItem(platform::IndexPath{0, static_cast<int>(row)}, true,
                              platform::kCollectionViewScrollPositionCenteredHorizontally);
  if (auto delegate = delegate_.lock()) delegate->collectionCellSwitch(topSelected_);
}

void HomeView_MeansView::selectCollectionWithNum(std::int64_t num) {
  if (num == topSelected_) return;
  markSelected(num);
  collectionView_->reloadData();
  if (num >= 0 && num < numberOfItems())
    collectionView_->selectItem(platform::IndexPath{0, static_cast<int>(num)}, true,
                                platform::kCollectionViewScrollPositionCenteredHorizontally);
  topSelected_ = num;
}

}  // namespace varsk
