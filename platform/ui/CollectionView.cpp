#include "platform/ui/CollectionView.h"

#include <algorithm>
#include <stdexcept>

#include "platform/foundation/Log.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"

namespace platform {

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewFlowLayout> layout)
    : ScrollView(frame),
      layout_(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>()) {
  setBackgroundColor(Color::black());
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  invalidate(false);
}

void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(std::shared_ptr<ScrollViewDelegate>(delegate.lock()));
  invalidate(true);
}

void CollectionView::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void CollectionView::registerCell(const std::string& identifier, CellFactory factory) {
  cellFactories_[identifier] = std::move(factory);
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(
    const std::string& identifier, const IndexPath& path) {
  auto& pooled = pool_["cell/" + identifier];
  if (!pooled.empty()) {
    auto cell = std::static_pointer_cast<CollectionViewCell>(pooled.back());
    pooled.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  auto f = cellFactories_.find(identifier);
  if (f == cellFactories_.end())
    throw std::logic_error("no cell registered for the reuse identifier " + identifier);
  auto cell = f->second(Rect({0, 0}, frameForItem(path).size));
  cell->reuseIdentifier_ = "cell/" + identifier;
  return cell;
}

void CollectionView::enqueue(const std::shared_ptr<CollectionReusableView>& view) {
  if (view->superview() == this) view->removeFromSuperview();
  if (auto* cell = dynamic_cast<CollectionViewCell*>(view.get())) cell->setSelected(false);
  if (!view->reuseIdentifier().empty()) pool_[view->reuseIdentifier()].push_back(view);
}

void CollectionView::invalidate(bool keepSelection) {
  layoutValid_ = false;
  auto cells = std::move(visible_);
  visible_.clear();
  for (auto& [p, c] : cells) enqueue(c);
  auto views = std::move(supplementary_);
  supplementary_.clear();
  for (auto& [k, v] : views) enqueue(v);
  if (!keepSelection) selected_.clear();
  setNeedsLayout();
}

void CollectionView::reloadData() { invalidate(false); }

void CollectionView::ensureLayout() const {
  if (layoutValid_) return;
  auto* self = const_cast<CollectionView*>(this);
  layoutValid_ = true;
  layout_->prepare(*self);
  self->setContentSizeFromLayout(layout_->contentSize());
}

Size CollectionView::contentSize() const {
  ensureLayout();
  return layout_->contentSize();
}

int CollectionView::numberOfSections() {
  ensureLayout();
  return static_cast<int>(layout_->itemCounts().size());
}

int CollectionView::numberOfItems(int section) {
  ensureLayout();
  auto counts = layout_->itemCounts();
  if (section < 0 || section >= static_cast<int>(counts.size())) return 0;
  return counts[static_cast<std::size_t>(section)];
}

Rect CollectionView::frameForItem(const IndexPath& path) {
  ensureLayout();
  auto it = layout_->itemFrames().find(path);
  return it == layout_->itemFrames().end() ? Rect() : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForItem(Point p) {
  ensureLayout();
  for (const auto& [path, frame] : layout_->itemFrames())
    if (frame.contains(p)) return path;
  return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
  for (const auto& [path, c] : visible_)
    if (c.get() == &cell) return path;
  return std::nullopt;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() {
  layoutIfNeeded();
  std::vector<IndexPath> out;
  for (const auto& [p, c] : visible_) out.push_back(p);
  return out;
}

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<CollectionViewCell>> out;
  for (const auto& [p, c] : visible_) out.push_back(c);
  return out;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(const IndexPath& path) {
  layoutIfNeeded();
  auto it = visible_.find(path);
  return it == visible_.end() ? nullptr : it->second;
}

std::shared_ptr<CollectionReusableView> CollectionView::supplementaryView(const std::string& kind,
                                                                          int section) {
  layoutIfNeeded();
  auto it = supplementary_.find({kind, section});
  return it == supplementary_.end() ? nullptr : it->second;
}

void CollectionView::layoutSubviews() {
  if (building_) return;
  building_ = true;
  auto keep = weak_from_this().lock();
  ensureLayout();
  const Rect visible = bounds();
  if (backgroundView_) backgroundView_->setFrame(visible);
  std::set<IndexPath> wanted;
  for (const auto& [path, frame] : layout_->itemFrames())
    if (frame.intersects(visible)) wanted.insert(path);
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    enqueue(it->second);
    it = visible_.erase(it);
  }
  auto source = dataSource_.lock();
  auto delegate = delegate_.lock();
  for (const auto& path : wanted) {
    const Rect frame = layout_->itemFrames().at(path);
    if (auto it = visible_.find(path); it != visible_.end()) {
      it->second->setFrame(frame);
      it->second->setSelected(selected_.count(path) > 0);
      continue;
    }
    if (!source) break;
    auto cell = source->cellForItem(*this, path);
    if (!cell) {
      log("CollectionView: the data source gave no cell for item " + path.describe());
      continue;
    }
    cell->setFrame(frame);
    cell->setSelected(selected_.count(path) > 0);
    insertSubview(cell, backgroundView_ ? 1 : 0);
    visible_[path] = cell;
    if (delegate) delegate->willDisplayCell(*this, *cell, path);
  }
  auto place = [&](const std::map<int, Rect>& frames, const std::string& kind) {
    for (const auto& [section, frame] : frames) {
      std::pair<std::string, int> key{kind, section};
      auto it = supplementary_.find(key);
      if (!frame.intersects(visible)) {
        if (it != supplementary_.end()) {
          enqueue(it->second);
          supplementary_.erase(it);
        }
        continue;
      }
      if (it == supplementary_.end()) {
        auto view =
            source ? source->viewForSupplementaryElement(*this, kind, {section, 0}) : nullptr;
        if (!view) continue;
        addSubview(view);
        it = supplementary_.emplace(key, view).first;
      }
      it->second->setFrame(frame);
    }
  };
  place(layout_->headerFrames(), kCollectionElementKindSectionHeader);
  place(layout_->footerFrames(), kCollectionElementKindSectionFooter);
  if (auto f = footer()) bringSubviewToFront(f.get());
  if (auto h = header()) bringSubviewToFront(h.get());
  building_ = false;
}

void CollectionView::contentOffsetDidChange() { setNeedsLayout(); }

void CollectionView::boundsDidChange(const Rect& old) {
  if (old.size != bounds().size) layoutValid_ = false;
}

void CollectionView::selectItem(std::optional<IndexPath> path, bool animated,
                                unsigned scrollPosition) {
  if (!allowsMultipleSelection_ || !path) {
    for (const auto& p : selected_)
      if (auto it = visible_.find(p); it != visible_.end()) it->second->setSelected(false);
    selected_.clear();
  }
  if (!path) return;
  selected_.insert(*path);
  if (auto it = visible_.find(*path); it != visible_.end()) it->second->setSelected(true);
  if (scrollPosition != kCollectionViewScrollPositionNone)
    scrollToItem(*path, scrollPosition, animated);
}

void CollectionView::deselectItem(const IndexPath& path, bool) {
  selected_.erase(path);
  if (auto it = visible_.find(path); it != visible_.end()) it->second->setSelected(false);
}

void CollectionView::scrollToItem(const IndexPath& path, unsigned position, bool animated) {
  Rect f = frameForItem(path);
  const Rect b = bounds();
  Point p = contentOffset();
  if (position & kCollectionViewScrollPositionTop) p.y = f.y();
  if (position & kCollectionViewScrollPositionCenteredVertically) p.y = f.midY() - b.height() / 2;
  if (position & kCollectionViewScrollPositionBottom) p.y = f.maxY() - b.height();
  if (position & kCollectionViewScrollPositionLeft) p.x = f.x();
  if (position & kCollectionViewScrollPositionCenteredHorizontally) p.x = f.midX() - b.width() / 2;
  if (position & kCollectionViewScrollPositionRight) p.x = f.maxX() - b.width();
  Point min = minimumContentOffset(), max = maximumContentOffset();
  p = {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y)};
  setContentOffset(p, animated);
}

std::shared_ptr<CollectionViewCell> CollectionView::buildCell(const IndexPath& path) {
  ensureLayout();
  auto source = dataSource_.lock();
  if (!source || path.row < 0 || path.row >= numberOfItems(path.section)) return nullptr;
  auto cell = source->cellForItem(*this, path);
  if (!cell) return nullptr;
  cell->setFrame(Rect({0, 0}, frameForItem(path).size));
  cell->setSelected(selected_.count(path) > 0);
  if (auto d = delegate_.lock()) d->willDisplayCell(*this, *cell, path);
  cell->layoutIfNeeded();
  return cell;
}

void CollectionView::tapItem(const IndexPath& path) {
  if (!allowsSelection_) return;
  auto keep = weak_from_this().lock();
  auto d = delegate_.lock();
  if (allowsMultipleSelection_ && selected_.count(path)) {
    deselectItem(path, false);
    if (d) d->didDeselectItem(*this, path);
    return;
  }
  if (d && !d->shouldSelectItem(*this, path)) return;
  if (!allowsMultipleSelection_) {
    auto previous = selected_;
    for (const auto& p : previous) {
      if (p == path) continue;
      deselectItem(p, false);
      if (d) d->didDeselectItem(*this, p);
    }
  }
  selected_.insert(path);
  if (auto it = visible_.find(path); it != visible_.end()) it->second->setSelected(true);
  if (d) d->didSelectItem(*this, path);
}

void CollectionView::touchesBegan(const std::vector<Touch>&) {}

void CollectionView::touchesEnded(const std::vector<Touch>& touches) {
  if (touches.empty()) return;
  if (auto path = indexPathForItem(touches.front().locationIn(this))) tapItem(*path);
}

}  // namespace platform
