/*
 * Builds the filtered record grid and runs its taps. The constructor adds the top bar, then two
 * hidden dimmed panels, then the grid, so the grid sits above both panels until one is raised. Tap
 * closures keep no pointer to the view; at each tap they find it by walking up from the tapped
 * control. Opening a filter marks its button open, closes the other button and raises its panel.
 * Choosing a panel text closes that panel, stores the text as the filter and rebuilds searchAry_
 * from dataAry_, which the grid reads through the private Source.
 */
#include "encyclopedia/FilterGridView.h"

#include <utility>

#include "app/kit/Skin.h"
#include "encyclopedia/ItemGrid.h"
#include "encyclopedia/PropView_CollectionViewCell.h"
#include "platform/foundation/Device.h"

namespace varsk {

namespace {

using platform::Json;

// Arrow image of a closed filter button; markOpen swaps it with the open one below.
constexpr const char* kClosedArrow = "btn_right_no.png";
constexpr const char* kOpenArrow = "btn_right_yes.png";
// Height of the top bar; the panels and the grid both start at this y and fill the rest of the
// view.
constexpr double kBarHeight = 40;
// Cell height; cellSize pairs it with a width taken from the screen, not from this view.
constexpr double kCellHeight = 70;
// Alpha of the panels' black, so the grid stays dimly visible behind an open panel.
constexpr double kPanelAlpha = 0.6;

// The filter view a control or panel belongs to; none once it has been taken out of it.
FilterGridView* owner(const platform::View& view) {
  // Starts at the superview, so the view passed in is never tested itself, and the nearest
  // FilterGridView above it wins; null once the chain ends without one.
  for (platform::View* v = view.superview(); v; v = v->superview())
    if (auto* found = dynamic_cast<FilterGridView*>(v)) return found;
  return nullptr;
}

// Sends a tap on `button` to `action` of the view the button is in, if it still is in one.
void onTap(platform::Button& button, void (FilterGridView::*action)(platform::Button&)) {
  // The closure captures only the member pointer and looks the view up at each tap, so a button
  // taken out of the view's tree does nothing when tapped.
  button.addTarget(platform::kControlEventTouchUpInside, [action](platform::Control& sender) {
    // The cast holds because onTap only registers targets on Buttons.
    if (auto* self = owner(sender)) (self->*action)(static_cast<platform::Button&>(sender));
  });
}

// Four cells to a row across the screen: on a 320-point screen each cell is 80 by 70.
platform::Size cellSize() { return {platform::Device::screenWidth() * 0.25, kCellHeight}; }

}  // namespace

// Forwards the grid's data-source and delegate calls to the owning view's private members.
class FilterGridView::Source : public platform::CollectionViewDataSource,
                               public platform::CollectionViewDelegateFlowLayout {
 public:
  explicit Source(FilterGridView& owner) : owner_(owner) {}
  int numberOfItems(platform::CollectionView&, int) override {
    // Counts searchAry_, the filtered or given records, never dataAry_ itself.
    return static_cast<int>(owner_.searchAry_.size());
  }
  std::shared_ptr<platform::CollectionViewCell> cellForItem(
      platform::CollectionView& view, const platform::IndexPath& path) override {
    return owner_.cellForItem(view, path);
  }
  platform::Size sizeForItem(platform::CollectionView&, platform::CollectionViewFlowLayout&,
                             const platform::IndexPath&) override {
    return cellSize();
  }
  void didSelectItem(platform::CollectionView&, const platform::IndexPath& path) override {
    // Only the row is passed on, because the grid has a single section; didSelectItem checks the
    // range.
    owner_.didSelectItem(path.row);
  }
  // Every scroll is forwarded; gridDidScroll drops offsets at or above the top.
  void scrollViewDidScroll(platform::ScrollView& grid) override { owner_.gridDidScroll(grid); }

 private:
  // The view owns this object and outlives every call its grid makes on it.
  FilterGridView& owner_;
};

// A dataAry that is not an array becomes an empty one, so the loops and at() below always meet an
// array. searchAry_ starts as a copy of every record, the same result both filters give at "全部".
// It is copied from dataAry_ because dataAry_ is declared first.
FilterGridView::FilterGridView(const platform::Rect& frame, const Layout& layout, Json dataAry,
                               std::vector<std::string> typeAry, std::vector<std::string> rightAry)
    : platform::View(frame),
      dataAry_(dataAry.is_array() ? std::move(dataAry) : Json::array()),
      searchAry_(dataAry_),
      typeAry_(std::move(typeAry)),
      rightAry_(std::move(rightAry)),
      selectedTypeStr_(kAll),
      selectedShopStr_(kAll),
      layout_(layout) {
  setBackgroundColor(platform::Color::whiteColor());
  setClipsToBounds(true);
  // The order sets the stacking: the bar, then both panels, then the grid on top. All three read
  // frame(), so their sizes are fixed here.
  createTopView();
  createPanels();
  createCollectionView();
}

FilterGridView::~FilterGridView() = default;

std::shared_ptr<platform::Button> FilterGridView::makeFilterButton(const platform::Rect& frame,
                                                                   const std::string& title,
                                                                   Side side) {
  auto button = platform::make<platform::Button>(frame);
  button->setBackgroundColor(platform::Color::whiteColor());
  button->setClipsToBounds(true);
  button->setTitle(title);
  button->setTitleColor(platform::Color::darkGray());
  button->titleLabel()->setFont(platform::Font::boldSystem(17));
  // Each filter button routes its taps to its own side's click action.
  onTap(*button, side == Side::Left ? &FilterGridView::leftBtnClickAction
                                    : &FilterGridView::rightBtnClickAction);
  // The arrow sits at a fixed x of 145, whatever the button's width.
  auto arrow = platform::make<platform::ImageView>(platform::Rect(145, 25, 10, 10));
  arrow->setBackgroundColor(platform::Color::clear());
  arrow->setImage(platform::Image::named(kClosedArrow));
  button->addSubview(arrow);
  (side == Side::Left ? btn_left_img_ : btn_right_img_) = std::move(arrow);
  return button;
}

void FilterGridView::createTopView() {
  const double width = frame().width();
  auto bar = platform::make<platform::View>(platform::Rect(0, 0, width, kBarHeight));
  bar->setBackgroundColor(Skin::background());
  addSubview(bar);
  // The half-point gaps let the bar's grey show as a divider and a bottom line.
  leftBtn_ = makeFilterButton(platform::Rect(0, 0, width / 2 - 0.5, 39.5), layout_.leftAllTitle,
                              Side::Left);
  // For a 320-wide view the left button spans 0 to 159.5 and the right one 160 to 320, both 39.5
  // high inside the 40-high bar.
  bar->addSubview(leftBtn_);
  rightBtn_ = makeFilterButton(platform::Rect(width / 2, 0, width / 2, 39.5), layout_.rightAllTitle,
                               Side::Right);
  bar->addSubview(rightBtn_);
}

std::shared_ptr<platform::View> FilterGridView::makePanel(const std::vector<std::string>& texts,
                                                          int tagBase, Side side) {
  const double width = frame().width(), height = frame().height();
  // The panel covers exactly the grid's area under the bar.
  auto panel =
      platform::make<platform::View>(platform::Rect(0, kBarHeight, width, height - kBarHeight));
  panel->setBackgroundColor(platform::Color::black().withAlpha(kPanelAlpha));
  panel->setHidden(true);
  auto tap =
      std::make_shared<platform::TapGestureRecognizer>([](platform::TapGestureRecognizer& gesture) {
        // The tap finds the view through the panel it is attached to; once the panel is out of the
        // view's tree, taps are ignored.
        if (auto* self = gesture.view() ? owner(*gesture.view()) : nullptr)
          self->handleSingleFingerEvent(gesture);
      });
  tap->setNumberOfTouchesRequired(1);
  tap->setNumberOfTapsRequired(1);
  panel->addGestureRecognizer(tap);

  // Four buttons to a row: 35 points of outer margin and three 10-point gaps are taken off, then
  // the rest is split four ways. A 320-wide view gives (320 - 65) / 4 = 63.75.
  const float buttonWidth = static_cast<float>((width - 35 - 30) * 0.25);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Text i goes in column i % 4 and row i / 4. For i = 5 with 63.75-wide buttons: x = 73.75 +
    // 17.5 = 91.25, y = 50 + 20 = 70.
    const double x = (buttonWidth + 10) * static_cast<double>(i % 4) + 17.5;
    const double y = 50.0 * static_cast<double>(i / 4) + 20;
    auto button = platform::make<platform::Button>(platform::Rect(x, y, buttonWidth, 30));
    // chooseText subtracts the same base from this tag to find the text again.
    button->setTag(tagBase + static_cast<int>(i));
    button->setShowsTouchWhenHighlighted(true);
    button->setBackgroundColor(Skin::background());
    button->layer().setCornerRadius(3);
    button->setClipsToBounds(true);
    button->setTitle(texts[i]);
    button->setTitleColor(Skin::accent());
    button->titleLabel()->setFont(platform::Font::boldSystem(15));
    onTap(*button, side == Side::Left ? &FilterGridView::leftViewBtnClick
                                      : &FilterGridView::rightViewBtnClick);
    panel->addSubview(button);
  }
  return panel;
}

void FilterGridView::createPanels() {
  leftView_ = makePanel(typeAry_, layout_.leftTagBase, Side::Left);
  addSubview(leftView_);
  rightView_ = makePanel(rightAry_, layout_.rightTagBase, Side::Right);
  addSubview(rightView_);
}

void FilterGridView::createCollectionView() {
  const double width = frame().width(), height = frame().height();
  collectionView_ = makeItemGrid(platform::Rect(0, kBarHeight, width, height - kBarHeight),
                                 cellSize(), layout_.cellIdentifier);
  // source_ keeps the Source alive as long as the view lives; the grid is handed the same object
  // as both its source and its delegate.
  source_ = std::make_shared<Source>(*this);
  collectionView_->setDataSource(source_);
  collectionView_->setDelegate(source_);
  addSubview(collectionView_);
}

std::shared_ptr<platform::CollectionViewCell> FilterGridView::cellForItem(
    platform::CollectionView& view, const platform::IndexPath& path) {
  // The cast relies on makeItemGrid having registered PropView_CollectionViewCell under this same
  // identifier.
  auto cell = std::static_pointer_cast<PropView_CollectionViewCell>(
      view.dequeueReusableCell(layout_.cellIdentifier, path));
  // at() throws on a row past searchAry_ instead of reading beyond it.
  const Json& record = searchAry_.at(static_cast<std::size_t>(path.row));
  cell->showItem(platform::jsonText(record, layout_.pictureKey),
                 platform::jsonText(record, layout_.nameKey));
  return cell;
}

void FilterGridView::didSelectItem(int row) {
  // Rows outside searchAry_ are ignored, so a stale selection reports nothing.
  if (row < 0 || static_cast<std::size_t>(row) >= searchAry_.size()) return;
  // A copy: the receiver may refresh the grid while it handles the record.
  const Json record = searchAry_[static_cast<std::size_t>(row)];
  didChooseRecord(record);
}

void FilterGridView::gridDidScroll(platform::ScrollView& grid) {
  const double y = grid.contentOffset().y;
  // Only offsets above 0 are reported; resting at the top or bouncing above it is not.
  if (y > 0) didScrollDown(static_cast<float>(y));
}

void FilterGridView::markOpen(Side side, bool open) {
  auto& button = side == Side::Left ? leftBtn_ : rightBtn_;
  (side == Side::Left ? btn_left_status_ : btn_right_status_) = open;
  (side == Side::Left ? btn_left_img_ : btn_right_img_)
      ->setImage(platform::Image::named(open ? kOpenArrow : kClosedArrow));
  // Open: a light grey tint and the accent title. Closed: white and dark grey.
  button->setBackgroundColor(open ? platform::Color::lightGray().withAlpha(0.3)
                                  : platform::Color::whiteColor());
  button->setTitleColor(open ? Skin::accent() : platform::Color::darkGray());
}

void FilterGridView::leftBtnClickAction(platform::Button&) {
  // Closing the left panel keeps the right panel as it is. Opening it closes the right one, so at
  // most one filter is ever open. From both closed, a tap marks left open and shows and raises
  // only the left panel.
  if (btn_left_status_) {
    markOpen(Side::Left, false);
    showTypeWithLeft(false, btn_right_status_);
  } else {
    markOpen(Side::Left, true);
    markOpen(Side::Right, false);
    showTypeWithLeft(true, false);
  }
}

void FilterGridView::rightBtnClickAction(platform::Button&) {
  // Mirrors the left action: at most one panel open after any tap.
  if (btn_right_status_) {
    markOpen(Side::Right, false);
    showTypeWithLeft(btn_left_status_, false);
  } else {
    markOpen(Side::Right, true);
    markOpen(Side::Left, false);
    showTypeWithLeft(false, true);
  }
}

void FilterGridView::showTypeWithLeft(bool left, bool right) {
  // The shown panel is raised above the grid; the hidden one is sent behind the bar and the grid,
  // so it cannot take touches meant for them.
  for (auto [panel, shown] :
       {std::pair{leftView_.get(), left}, std::pair{rightView_.get(), right}}) {
    panel->setHidden(!shown);
    if (shown)
      bringSubviewToFront(panel);
    else
      sendSubviewToBack(panel);
  }
}

void FilterGridView::handleSingleFingerEvent(platform::TapGestureRecognizer& gesture) {
  // These panels' recognizers are built with one tap, so this check passes for them.
  if (gesture.numberOfTapsRequired() != 1) return;
  // A tap on the dimmed area closes both filters, whichever one was open.
  markOpen(Side::Left, false);
  markOpen(Side::Right, false);
  leftView_->setHidden(true);
  rightView_->setHidden(true);
}

void FilterGridView::chooseText(Side side, platform::Button& sender) {
  const bool left = side == Side::Left;
  // The panel closes before the tag is checked, so even an unknown tag leaves the filters closed.
  markOpen(side, false);
  auto& panel = left ? leftView_ : rightView_;
  panel->setHidden(true);
  sendSubviewToBack(panel.get());

  const auto& texts = left ? typeAry_ : rightAry_;
  // For example, a tag of rightTagBase + 2 picks rightAry_[2].
  const int index = sender.tag() - (left ? layout_.leftTagBase : layout_.rightTagBase);
  if (index < 0 || static_cast<std::size_t>(index) >= texts.size()) return;
  const std::string& text = texts[static_cast<std::size_t>(index)];
  (left ? leftBtn_ : rightBtn_)
      ->setTitle(text == kAll ? std::string(left ? layout_.leftAllTitle : layout_.rightAllTitle)
                              : text);
  (left ? selectedTypeStr_ : selectedShopStr_) = text;
  // With no records given, this rebuilds from the filters, which also drops any search result
  // shown from outside.
  refreshCollectionViewWithAry();
}

// Thin wrappers give onTap a member of the one signature it takes.
void FilterGridView::leftViewBtnClick(platform::Button& sender) { chooseText(Side::Left, sender); }

void FilterGridView::rightViewBtnClick(platform::Button& sender) {
  chooseText(Side::Right, sender);
}

void FilterGridView::refreshCollectionViewWithAry(const std::optional<Json>& records) {
  // Cleared first, so a given value that is not an array leaves the grid empty.
  searchAry_ = Json::array();
  if (records) {
    // Given records replace the grid whatever the filters say; the stored filters stay unchanged.
    if (records->is_array()) searchAry_ = *records;
  } else {
    // A filter at "全部" passes every record; otherwise the record's text under that filter's key
    // must equal the chosen text exactly. A record passes only if both filters let it through.
    const bool anyType = selectedTypeStr_ == kAll, anyRight = selectedShopStr_ == kAll;
    for (const auto& record : dataAry_) {
      if (!anyType && platform::jsonText(record, layout_.leftKey) != selectedTypeStr_) continue;
      if (!anyRight && platform::jsonText(record, layout_.rightKey) != selectedShopStr_) continue;
      searchAry_.push_back(record);
    }
  }
  // Back to the top with animation, then reload, so the grid shows the new searchAry_ from its
  // first row.
  collectionView_->setContentOffset({0, 0}, true);
  collectionView_->reloadData();
}

}  // namespace varsk
