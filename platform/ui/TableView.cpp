#include "platform/ui/TableView.h"

#include <algorithm>
#include <numbers>
#include <stdexcept>

#include "platform/foundation/Log.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"

namespace platform {

namespace {
constexpr double kPlainTitleHeight = 22;
constexpr double kGroupedTitleHeight = 28;
constexpr double kIndexWidth = 15;
constexpr const char* kDefaultDeleteTitle = "删除";
}  // namespace

double TableViewDelegate::heightForRow(TableView& table, const IndexPath&) {
  return table.rowHeight();
}

std::string TableViewDelegate::titleForDeleteConfirmation(TableView&, const IndexPath&) {
  return kDefaultDeleteTitle;
}

TableView::TableView(const Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? kPlainTitleHeight : 10),
      sectionFooterHeight_(style == TableViewStyle::Plain ? kPlainTitleHeight : 10) {
  setBackgroundColor(style == TableViewStyle::Plain ? Color::whiteColor()
                                                    : Color::rgb(239, 239, 244));
  setAlwaysBounceVertical(true);
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  invalidate(false);
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  delegate_ = delegate;
  ScrollView::setDelegate(std::shared_ptr<ScrollViewDelegate>(delegate.lock()));
  invalidate(true);
}

void TableView::setRowHeight(double height) {
  rowHeight_ = height;
  invalidate(true);
}

void TableView::setSectionHeaderHeight(double height) {
  sectionHeaderHeight_ = height;
  invalidate(true);
}

void TableView::setSectionFooterHeight(double height) {
  sectionFooterHeight_ = height;
  invalidate(true);
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  separatorStyle_ = style;
  setNeedsLayout();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  if (tableHeader_) tableHeader_->removeFromSuperview();
  tableHeader_ = std::move(view);
  if (tableHeader_) addSubview(tableHeader_);
  invalidate(true);
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooter_) tableFooter_->removeFromSuperview();
  tableFooter_ = std::move(view);
  if (tableFooter_) addSubview(tableFooter_);
  invalidate(true);
}

void TableView::setBackgroundView(std::shared_ptr<View> view) {
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_ = std::move(view);
  if (backgroundView_) insertSubview(backgroundView_, 0);
  setNeedsLayout();
}

void TableView::setEditing(bool editing, bool) {
  editing_ = editing;
  cancelSwipe();
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
  if (cell->superview() == this) cell->removeFromSuperview();
  cell->hideDeleteButton();
  cell->setSelected(false);
  if (!cell->reuseIdentifier().empty()) pool_[cell->reuseIdentifier()].push_back(cell);
}

void TableView::invalidate(bool keepSelection) {
  dataValid_ = false;
  auto cells = std::move(visible_);
  visible_.clear();
  for (auto& [path, cell] : cells) enqueue(cell);
  for (auto& [s, v] : headers_) v->removeFromSuperview();
  for (auto& [s, v] : footers_) v->removeFromSuperview();
  headers_.clear();
  footers_.clear();
  swiped_.reset();
  if (!keepSelection) selected_.clear();
  setNeedsLayout();
}

void TableView::reloadData() { invalidate(false); }

void TableView::ensureData() const {
  if (dataValid_) return;
  auto* self = const_cast<TableView*>(this);
  dataValid_ = true;
  sections_.clear();
  indexTitles_.clear();
  double y = tableHeader_ ? tableHeader_->frame().height() : 0;
  auto source = dataSource_.lock();
  auto delegate = delegate_.lock();
  const int count = source ? std::max(0, source->numberOfSections(*self)) : 0;
  for (int s = 0; s < count; ++s) {
    Section sec;
    sec.headerTitle = source->titleForHeader(*self, s);
    sec.footerTitle = source->titleForFooter(*self, s);
    double header = delegate ? delegate->heightForHeader(*self, s) : kTableViewAutomaticDimension;
    if (header < 0) {
      if (sec.headerTitle)
        header = style_ == TableViewStyle::Plain ? kPlainTitleHeight : kGroupedTitleHeight;
      else
        header = style_ == TableViewStyle::Plain ? 0 : sectionHeaderHeight_;
    }
    double footer = delegate ? delegate->heightForFooter(*self, s) : kTableViewAutomaticDimension;
    if (footer < 0) {
      if (sec.footerTitle)
        footer = style_ == TableViewStyle::Plain ? kPlainTitleHeight : kGroupedTitleHeight;
      else
        footer = style_ == TableViewStyle::Plain ? 0 : sectionFooterHeight_;
    }
    sec.headerY = y;
    sec.headerHeight = header;
    y += header;
    const int rows = std::max(0, source->numberOfRows(*self, s));
    for (int r = 0; r < rows; ++r) {
      double h = delegate ? delegate->heightForRow(*self, {s, r}) : rowHeight_;
      sec.rowY.push_back(y);
      sec.rowHeight.push_back(std::max(0.0, h));
      y += std::max(0.0, h);
    }
    sec.footerY = y;
    sec.footerHeight = footer;
    y += footer;
    sections_.push_back(std::move(sec));
  }
  if (tableFooter_) y += tableFooter_->frame().height();
  contentHeight_ = y;
  if (source) indexTitles_ = source->sectionIndexTitles(*self);
  self->setContentSizeFromLayout({self->bounds().width(), contentHeight_});
}

Size TableView::contentSize() const {
  ensureData();
  return {bounds().width(), contentHeight_};
}

int TableView::numberOfSections() {
  ensureData();
  return static_cast<int>(sections_.size());
}

int TableView::numberOfRows(int section) {
  ensureData();
  if (section < 0 || section >= static_cast<int>(sections_.size())) return 0;
  return static_cast<int>(sections_[static_cast<std::size_t>(section)].rowY.size());
}

Rect TableView::rectForRow(const IndexPath& p) {
  ensureData();
  if (p.section < 0 || p.section >= static_cast<int>(sections_.size())) return {};
  const auto& s = sections_[static_cast<std::size_t>(p.section)];
  if (p.row < 0 || p.row >= static_cast<int>(s.rowY.size())) return {};
  return {0, s.rowY[static_cast<std::size_t>(p.row)], bounds().width(),
          s.rowHeight[static_cast<std::size_t>(p.row)]};
}

Rect TableView::rectForSection(int section) {
  ensureData();
  if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
  const auto& s = sections_[static_cast<std::size_t>(section)];
  return {0, s.headerY, bounds().width(), s.footerY + s.footerHeight - s.headerY};
}

Rect TableView::rectForHeader(int section) {
  ensureData();
  if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
  const auto& s = sections_[static_cast<std::size_t>(section)];
  return {0, s.headerY, bounds().width(), s.headerHeight};
}

Rect TableView::rectForFooter(int section) {
  ensureData();
  if (section < 0 || section >= static_cast<int>(sections_.size())) return {};
  const auto& s = sections_[static_cast<std::size_t>(section)];
  return {0, s.footerY, bounds().width(), s.footerHeight};
}

std::optional<IndexPath> TableView::indexPathForRow(Point p) {
  ensureData();
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const auto& sec = sections_[s];
    for (std::size_t r = 0; r < sec.rowY.size(); ++r)
      if (p.y >= sec.rowY[r] && p.y < sec.rowY[r] + sec.rowHeight[r] && p.x >= 0 &&
          p.x < bounds().width())
        return IndexPath{static_cast<int>(s), static_cast<int>(r)};
  }
  return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
  for (const auto& [path, c] : visible_)
    if (c.get() == &cell) return path;
  return std::nullopt;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  layoutIfNeeded();
  std::vector<IndexPath> out;
  for (const auto& [path, cell] : visible_) out.push_back(path);
  return out;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() {
  layoutIfNeeded();
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (const auto& [path, cell] : visible_) out.push_back(cell);
  return out;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& path) {
  layoutIfNeeded();
  auto it = visible_.find(path);
  return it == visible_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::headerViewForSection(int section) {
  layoutIfNeeded();
  auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(int section) {
  layoutIfNeeded();
  auto it = footers_.find(section);
  return it == footers_.end() ? nullptr : it->second;
}

const std::vector<std::string>& TableView::sectionIndexTitles() {
  ensureData();
  return indexTitles_;
}

void TableView::registerCell(const std::string& identifier, CellFactory factory) {
  factories_[identifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
  auto it = pool_.find(identifier);
  if (it == pool_.end() || it->second.empty()) return nullptr;
  auto cell = it->second.back();
  it->second.pop_back();
  cell->prepareForReuse();
  return cell;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier,
                                                              const IndexPath& path) {
  if (auto cell = dequeueReusableCell(identifier)) return cell;
  auto f = factories_.find(identifier);
  if (f == factories_.end())
    throw std::logic_error("no cell registered for the reuse identifier " + identifier);
  auto cell = f->second(TableViewCellStyle::Default, identifier);
  Rect r = rectForRow(path);
  if (r.width() > 0) cell->setFrame(Rect(0, 0, r.width(), r.height()));
  return cell;
}

void TableView::prepareCell(const std::shared_ptr<TableViewCell>& cell, const IndexPath& path) {
  Rect r = rectForRow(path);
  cell->setFrame(r);
  cell->showsSeparator_ = separatorStyle_ == TableViewCellSeparatorStyle::SingleLine;
  cell->separatorColor_ = separatorColor_;
  cell->setSelected(selected_.count(path) > 0);
}

std::shared_ptr<TableViewCell> TableView::buildCell(const IndexPath& path) {
  ensureData();
  auto source = dataSource_.lock();
  if (!source || path.row < 0 || path.row >= numberOfRows(path.section)) return nullptr;
  auto cell = source->cellForRow(*this, path);
  if (!cell) return nullptr;
  prepareCell(cell, path);
  cell->setFrame(Rect(0, 0, bounds().width(), rectForRow(path).height()));
  if (auto d = delegate_.lock()) d->willDisplayCell(*this, *cell, path);
  cell->layoutIfNeeded();
  return cell;
}

std::shared_ptr<View> TableView::makeSectionView(int section, bool header) {
  auto d = delegate_.lock();
  std::shared_ptr<View> view =
      d ? (header ? d->viewForHeader(*this, section) : d->viewForFooter(*this, section)) : nullptr;
  if (view) return view;
  const auto& sec = sections_[static_cast<std::size_t>(section)];
  const auto& title = header ? sec.headerTitle : sec.footerTitle;
  if (!title) return nullptr;
  auto box = make<View>();
  box->setBackgroundColor(style_ == TableViewStyle::Plain ? Color::rgb(247, 247, 247)
                                                          : Color::clear());
  auto label = make<Label>();
  label->setText(*title);
  label->setFont(style_ == TableViewStyle::Plain ? Font::boldSystem(14) : Font::system(14));
  label->setTextColor(style_ == TableViewStyle::Plain ? Color::black() : Color::rgb(109, 109, 114));
  box->addSubview(label);
  label->makeConstraints([](ConstraintMaker& m) {
    m.edges().equalToSuperview().insets({0, 15, 0, 15});
  });
  return box;
}

void TableView::layoutSubviews() {
  if (building_) return;
  building_ = true;
  ensureData();
  auto keep = weak_from_this().lock();
  const Rect visible = bounds();
  const double width = visible.width();
  if (backgroundView_) backgroundView_->setFrame(visible);
  if (tableHeader_) tableHeader_->setFrame(Rect(0, 0, width, tableHeader_->frame().height()));
  if (tableFooter_)
    tableFooter_->setFrame(Rect(0, contentHeight_ - tableFooter_->frame().height(), width,
                                tableFooter_->frame().height()));

  std::set<IndexPath> wanted;
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const auto& sec = sections_[s];
    for (std::size_t r = 0; r < sec.rowY.size(); ++r) {
      Rect row(0, sec.rowY[r], width, sec.rowHeight[r]);
      if (row.intersects(visible)) wanted.insert({static_cast<int>(s), static_cast<int>(r)});
    }
  }
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (wanted.count(it->first)) {
      ++it;
      continue;
    }
    if (swiped_ == it->first) swiped_.reset();
    enqueue(it->second);
    it = visible_.erase(it);
  }
  auto source = dataSource_.lock();
  auto delegate = delegate_.lock();
  for (const auto& path : wanted) {
    auto it = visible_.find(path);
    if (it != visible_.end()) {
      prepareCell(it->second, path);
      continue;
    }
    if (!source) break;
    auto cell = source->cellForRow(*this, path);
    if (!cell) {
      log("TableView: the data source gave no cell for row " + path.describe());
      continue;
    }
    prepareCell(cell, path);
    insertSubview(cell, backgroundView_ ? 1 : 0);
    visible_[path] = cell;
    if (delegate) delegate->willDisplayCell(*this, *cell, path);
  }

  // Section headers and footers inside the bounds; plain tables keep a header on top while its
  // section scrolls under it.
  auto place = [&](std::map<int, std::shared_ptr<View>>& views, bool header) {
    std::set<int> keepSections;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
      const auto& sec = sections_[s];
      double h = header ? sec.headerHeight : sec.footerHeight;
      if (h <= 0) continue;
      double y = header ? sec.headerY : sec.footerY;
      if (header && style_ == TableViewStyle::Plain) {
        double top = visible.y() + contentInset().top;
        double sectionEnd = sec.footerY + sec.footerHeight;
        y = std::clamp(top, sec.headerY, std::max(sec.headerY, sectionEnd - h));
      }
      Rect r(0, y, width, h);
      if (!r.intersects(visible)) continue;
      const int section = static_cast<int>(s);
      auto it = views.find(section);
      if (it == views.end()) {
        auto v = makeSectionView(section, header);
        if (!v) continue;
        addSubview(v);
        it = views.emplace(section, v).first;
      }
      it->second->setFrame(r);
      bringSubviewToFront(it->second.get());
      keepSections.insert(section);
    }
    for (auto it = views.begin(); it != views.end();) {
      if (keepSections.count(it->first)) {
        ++it;
        continue;
      }
      it->second->removeFromSuperview();
      it = views.erase(it);
    }
  };
  place(headers_, true);
  place(footers_, false);
  if (auto f = footer()) bringSubviewToFront(f.get());
  if (auto h = header()) bringSubviewToFront(h.get());
  building_ = false;
}

void TableView::contentOffsetDidChange() { setNeedsLayout(); }

void TableView::boundsDidChange(const Rect& old) {
  if (old.size.width != bounds().width()) dataValid_ = false;
}

void TableView::scrollToRow(const IndexPath& path, TableViewScrollPosition position,
                            bool animated) {
  Rect r = rectForRow(path);
  const double h = bounds().height();
  double y = contentOffset().y;
  switch (position) {
    case TableViewScrollPosition::Top:
      y = r.y();
      break;
    case TableViewScrollPosition::Middle:
      y = r.midY() - h / 2;
      break;
    case TableViewScrollPosition::Bottom:
      y = r.maxY() - h;
      break;
    case TableViewScrollPosition::None:
      if (r.y() < y)
        y = r.y();
      else if (r.maxY() > y + h)
        y = r.maxY() - h;
      break;
  }
  y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset({contentOffset().x, y}, animated);
}

void TableView::deselectRow(const IndexPath& path, bool animated) {
  selected_.erase(path);
  if (auto it = visible_.find(path); it != visible_.end()) it->second->setSelected(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  if (selected_.empty()) return std::nullopt;
  return *selected_.begin();
}

void TableView::cancelSwipe() {
  if (!swiped_) return;
  if (auto it = visible_.find(*swiped_); it != visible_.end()) it->second->hideDeleteButton();
  swiped_.reset();
}

void TableView::tapRow(const IndexPath& path) {
  auto keep = weak_from_this().lock();
  if (swiped_) {
    cancelSwipe();
    return;
  }
  if (!allowsSelection_ || editing_) return;
  auto d = delegate_.lock();
  std::optional<IndexPath> target = d ? d->willSelectRow(*this, path) : path;
  if (!target) return;
  if (allowsMultipleSelection_ && selected_.count(*target)) {
    deselectRow(*target, false);
    if (d) d->didDeselectRow(*this, *target);
    return;
  }
  if (!allowsMultipleSelection_) {
    auto previous = selected_;
    for (const auto& p : previous) {
      if (p == *target) continue;
      deselectRow(p, false);
      if (d) d->didDeselectRow(*this, p);
    }
  }
  selected_.insert(*target);
  if (auto it = visible_.find(*target); it != visible_.end()) it->second->setSelected(true, false);
  if (d) d->didSelectRow(*this, *target);
}

bool TableView::swipeToDelete(const IndexPath& path) {
  layoutIfNeeded();
  auto source = dataSource_.lock();
  auto it = visible_.find(path);
  if (!source || it == visible_.end() || !source->canEditRow(*this, path)) return false;
  auto d = delegate_.lock();
  auto style = d ? d->editingStyleForRow(*this, path) : TableViewCellEditingStyle::Delete;
  if (style != TableViewCellEditingStyle::Delete) return false;
  cancelSwipe();
  swiped_ = path;
  std::string title = d ? d->titleForDeleteConfirmation(*this, path) : kDefaultDeleteTitle;
  std::weak_ptr<View> weak = weak_from_this();
  it->second->showDeleteButton(title, [weak] {
    if (auto table = std::static_pointer_cast<TableView>(weak.lock())) table->confirmDelete();
  });
  return true;
}

void TableView::confirmDelete() {
  if (!swiped_) return;
  auto keep = weak_from_this().lock();
  IndexPath path = *swiped_;
  cancelSwipe();
  if (auto source = dataSource_.lock())
    source->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, path);
}

void TableView::tapSectionIndex(int index) {
  ensureData();
  if (index < 0 || index >= static_cast<int>(indexTitles_.size())) return;
  auto source = dataSource_.lock();
  if (!source) return;
  int section = source->sectionForSectionIndexTitle(
      *this, indexTitles_[static_cast<std::size_t>(index)], index);
  if (section < 0 || section >= static_cast<int>(sections_.size())) return;
  double y =
      std::clamp(rectForSection(section).y(), minimumContentOffset().y, maximumContentOffset().y);
  setContentOffset({contentOffset().x, y}, false);
}

void TableView::touchesBegan(const std::vector<Touch>&) {}

void TableView::touchesEnded(const std::vector<Touch>& touches) {
  if (touches.empty()) return;
  Point p = touches.front().locationIn(this);
  if (auto path = indexPathForRow(p))
    tapRow(*path);
  else
    cancelSwipe();
}

void TableView::draw(BitmapContext& context) const {
  if (indexTitles_.empty()) return;
  const Rect b = bounds();
  Rect strip(b.maxX() - kIndexWidth, b.y(), kIndexWidth, b.height());
  if (indexBackground_) context.fillRect(strip, *indexBackground_);
  double step = std::min(14.0, b.height() / static_cast<double>(indexTitles_.size()));
  double y = b.y() + (b.height() - step * static_cast<double>(indexTitles_.size())) / 2;
  const Color color = indexColor_.value_or(tintColor());
  for (const auto& t : indexTitles_) {
    if (t == kIndexSearch) {
      // A magnifier the size of a capital letter: a ring and its handle.
      const double r = std::min(3.0, step * 0.22), cx = strip.midX() - 0.8, cy = y + step / 2 - 0.8;
      context.beginPath();
      context.addArc({cx, cy}, r, 0, 2 * std::numbers::pi, true);
      context.strokePath(color, 1.3);
      context.save();
      context.setLineCap(LineCap::Round);
      context.beginPath();
      context.moveTo({cx + r * 0.72, cy + r * 0.72});
      context.lineTo({cx + r * 1.75, cy + r * 1.75});
      context.strokePath(color, 1.5);
      context.restore();
    } else {
      context.drawText(t, Rect(strip.x(), y, kIndexWidth, step), Font::boldSystem(11), color,
                       TextAlignment::Center, 1);
    }
    y += step;
  }
}

}  // namespace platform
