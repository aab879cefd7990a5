#include "encyclopedia/soul/HunQiView.h"

#include <utility>

#include "app/kit/Skin.h"
#include "encyclopedia/PropView_CollectionViewCell.h"
#include "platform/foundation/Device.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kAllTypesTitle = "全部类型";
constexpr const char* kAllQualitiesTitle = "全部品质";
constexpr const char* kClosedIndicator = "btn_right_no.png";
constexpr const char* kOpenIndicator = "btn_right_yes.png";
constexpr double kBarHeight = 40;
constexpr double kCellHeight = 70;
constexpr double kPanelAlpha = 0.6;

// The filter view a control or panel belongs to; none once it has been taken out of it.
HunQiView* owner(const platform::View& view) {
  for (platform::View* v = view.superview(); v; v = v->superview())
    if (auto* found = dynamic_cast<HunQiView*>(v)) return found;
  return nullptr;
}

}  // namespace

class HunQiView::Source : public platform::CollectionViewDataSource,
                          public platform::CollectionViewDelegate {
 public:
  explicit Source(HunQiView& owner) : owner_(owner) {}
  int numberOfItems(platform::CollectionView&, int) override {
    return static_cast<int>(owner_.searchAry_.size());
  }
  std::shared_ptr<platform::CollectionViewCell> cellForItem(
      platform::CollectionView& view, const platform::IndexPath& path) override {
    return owner_.cellForItem(view, path);
  }
  void didSelectItem(platform::CollectionView&, const platform::IndexPath& path) override {
    owner_.didSelectItem(path.row);
  }

 private:
  // The view owns this object and outlives every call its grid makes on it.
  HunQiView& owner_;
};

HunQiView::HunQiView(const platform::Rect& frame, Json dataAry, std::vector<std::string> typeAry,
                     std::vector<std::string> qualAry)
    : platform::View(frame),
      dataAry_(dataAry.is_array() ? std::move(dataAry) : Json::array()),
      searchAry_(dataAry_),
      typeAry_(std::move(typeAry)),
      qualAry_(std::move(qualAry)),
      selectedTypeStr_(kAll),
      selectedShopStr_(kAll) {
  setBackgroundColor(platform::Color::whiteColor());
  setClipsToBounds(true);
  createTopView();
  createTypeViewsWithTypeAry(typeAry_, qualAry_);
  createCollectionView();
}

HunQiView::~HunQiView() = default;

std::shared_ptr<platform::Button> HunQiView::makeFilterButton(const platform::Rect& frame,
                                                              const std::string& title, Side side) {
  auto button = platform::make<platform::Button>(frame);
  button->setBackgroundColor(platform::Color::whiteColor());
  button->setClipsToBounds(true);
  button->setTitle(title);
  button->setTitleColor(platform::Color::darkGray());
  button->titleLabel()->setFont(platform::Font::boldSystem(17));
  button->addTarget(platform::kControlEventTouchUpInside, [side](platform::Control& sender) {
    auto* self = owner(sender);
    if (!self) return;
    auto& pressed = static_cast<platform::Button&>(sender);
    if (side == Side::Left)
      self->leftBtnClickAction(pressed);
    else
      self->rightBtnClickAction(pressed);
  });
  auto indicator = platform::make<platform::ImageView>(platform::Rect(145, 25, 10, 10));
  indicator->setBackgroundColor(platform::Color::clear());
  indicator->setImage(platform::Image::named(kClosedIndicator));
  button->addSubview(indicator);
  (side == Side::Left ? btn_left_img_ : btn_right_img_) = std::move(indicator);
  return button;
}

void HunQiView::createTopView() {
  const double width = frame().width();
  auto bar = platform::make<platform::View>(platform::Rect(0, 0, width, kBarHeight));
  bar->setBackgroundColor(Skin::background());
  addSubview(bar);
  // The half-point gaps let the bar's grey show as dividers.
  leftBtn_ =
      makeFilterButton(platform::Rect(0, 0, width / 2 - 0.5, 39.5), kAllTypesTitle, Side::Left);
  bar->addSubview(leftBtn_);
  rightBtn_ = makeFilterButton(platform::Rect(width / 2, 0, width / 2, 39.5), kAllQualitiesTitle,
                               Side::Right);
  bar->addSubview(rightBtn_);
}

std::shared_ptr<platform::View> HunQiView::makePanel(const std::vector<std::string>& names,
                                                     int tagBase, Side side) {
  const double width = frame().width(), height = frame().height();
  auto panel =
      platform::make<platform::View>(platform::Rect(0, kBarHeight, width, height - kBarHeight));
  panel->setBackgroundColor(platform::Color::black().withAlpha(kPanelAlpha));
  panel->setHidden(true);
  auto tap =
      std::make_shared<platform::TapGestureRecognizer>([](platform::TapGestureRecognizer& gesture) {
        if (auto* self = gesture.view() ? owner(*gesture.view()) : nullptr)
          self->handleSingleFingerEvent(gesture);
      });
  tap->setNumberOfTouchesRequired(1);
  tap->setNumberOfTapsRequired(1);
  panel->addGestureRecognizer(tap);

  const float buttonWidth = static_cast<float>((width - 35 - 30) * 0.25);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const double x = (buttonWidth + 10) * static_cast<double>(i % 4) + 17.5;
    const double y = 50.0 * static_cast<double>(i / 4) + 20;
    auto button = platform::make<platform::Button>(platform::Rect(x, y, buttonWidth, 30));
    button->setTag(tagBase + static_cast<int>(i));
    button->setShowsTouchWhenHighlighted(true);
    button->setBackgroundColor(Skin::background());
    button->layer().setCornerRadius(3);
    button->setClipsToBounds(true);
    button->setTitle(names[i]);
    button->setTitleColor(Skin::accent());
    button->titleLabel()->setFont(platform::Font::boldSystem(15));
    button->addTarget(platform::kControlEventTouchUpInside, [side](platform::Control& sender) {
      auto* self = owner(sender);
      if (!self) return;
      auto& pressed = static_cast<platform::Button&>(sender);
      if (side == Side::Left)
        self->leftViewBtnClick(pressed);
      else
        self->rightViewBtnClick(pressed);
    });
    panel->addSubview(button);
  }
  return panel;
}

void HunQiView::createTypeViewsWithTypeAry(const std::vector<std::string>& typeAry,
                                           const std::vector<std::string>& qualAry) {
  leftView_ = makePanel(typeAry, kTypeTagBase, Side::Left);
  addSubview(leftView_);
  rightView_ = makePanel(qualAry, kQualityTagBase, Side::Right);
  addSubview(rightView_);
}

void HunQiView::createCollectionView() {
  const double width = frame().width(), height = frame().height();
  auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
  layout->setScrollDirection(platform::ScrollDirection::Vertical);
  layout->setItemSize({platform::Device::screenWidth() * 0.25, kCellHeight});
  layout->setSectionInset({});
  layout->setMinimumInteritemSpacing(0);
  layout->setMinimumLineSpacing(0);
  collectionView_ = platform::make<platform::CollectionView>(
      platform::Rect(0, kBarHeight, width, height - kBarHeight), layout);
  collectionView_->setBackgroundColor(platform::Color::whiteColor());
  collectionView_->setShowsHorizontalScrollIndicator(false);
  collectionView_->setShowsVerticalScrollIndicator(true);
  collectionView_->setPagingEnabled(false);
  collectionView_->registerCell<PropView_CollectionViewCell>(kCellIdentifier);
  source_ = std::make_shared<Source>(*this);
  collectionView_->setDataSource(source_);
  collectionView_->setDelegate(source_);
  addSubview(collectionView_);
}

std::shared_ptr<platform::CollectionViewCell> HunQiView::cellForItem(
    platform::CollectionView& view, const platform::IndexPath& path) {
  auto cell = std::static_pointer_cast<PropView_CollectionViewCell>(
      view.dequeueReusableCell(kCellIdentifier, path));
  const Json& record = searchAry_.at(static_cast<std::size_t>(path.row));
  cell->showItem(platform::jsonText(record, "icon"), platform::jsonText(record, "name"));
  return cell;
}

void HunQiView::didSelectItem(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= searchAry_.size()) return;
  // A copy: the delegate may refresh the grid while it handles the record.
  const Json record = searchAry_[static_cast<std::size_t>(row)];
  if (auto delegate = delegate_.lock()) delegate->hunQiViewCollectionCell(record);
}

void HunQiView::markOpen(Side side, bool open) {
  auto& button = side == Side::Left ? leftBtn_ : rightBtn_;
  (side == Side::Left ? btn_left_status_ : btn_right_status_) = open;
  (side == Side::Left ? btn_left_img_ : btn_right_img_)
      ->setImage(platform::Image::named(open ? kOpenIndicator : kClosedIndicator));
  button->setBackgroundColor(open ? platform::Color::lightGray().withAlpha(0.3)
                                  : platform::Color::whiteColor());
  button->setTitleColor(open ? Skin::accent() : platform::Color::darkGray());
}

void HunQiView::leftBtnClickAction(platform::Button&) {
  if (btn_left_status_) {
    markOpen(Side::Left, false);
    showTypeWithLeft(false, btn_right_status_);
  } else {
    markOpen(Side::Left, true);
    markOpen(Side::Right, false);
    showTypeWithLeft(true, false);
  }
}

void HunQiView::rightBtnClickAction(platform::Button&) {
  if (btn_right_status_) {
    markOpen(Side::Right, false);
    showTypeWithLeft(btn_left_status_, false);
  } else {
    markOpen(Side::Right, true);
    markOpen(Side::Left, false);
    showTypeWithLeft(false, true);
  }
}

void HunQiView::showTypeWithLeft(bool left, bool right) {
  for (auto [panel, shown] :
       {std::pair{leftView_.get(), left}, std::pair{rightView_.get(), right}}) {
    panel->setHidden(!shown);
    if (shown)
      bringSubviewToFront(panel);
    else
      sendSubviewToBack(panel);
  }
}

void HunQiView::handleSingleFingerEvent(platform::TapGestureRecognizer& gesture) {
  if (gesture.numberOfTapsRequired() != 1) return;
  markOpen(Side::Left, false);
  markOpen(Side::Right, false);
  leftView_->setHidden(true);
  rightView_->setHidden(true);
}

void HunQiView::chooseName(Side side, platform::Button& sender) {
  const bool left = side == Side::Left;
  markOpen(side, false);
  auto& panel = left ? leftView_ : rightView_;
  panel->setHidden(true);
  sendSubviewToBack(panel.get());

  const auto& names = left ? typeAry_ : qualAry_;
  const int index = sender.tag() - (left ? kTypeTagBase : kQualityTagBase);
  if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return;
  const std::string& name = names[static_cast<std::size_t>(index)];
  (left ? leftBtn_ : rightBtn_)
      ->setTitle(name == kAll ? std::string(left ? kAllTypesTitle : kAllQualitiesTitle) : name);
  (left ? selectedTypeStr_ : selectedShopStr_) = name;
  refreshCollectionViewWithAry();
}

void HunQiView::leftViewBtnClick(platform::Button& sender) { chooseName(Side::Left, sender); }

void HunQiView::rightViewBtnClick(platform::Button& sender) { chooseName(Side::Right, sender); }

void HunQiView::refreshCollectionViewWithAry(const std::optional<Json>& records) {
  searchAry_ = Json::array();
  if (records) {
    if (records->is_array()) searchAry_ = *records;
  } else {
    const bool anyType = selectedTypeStr_ == kAll, anyQuality = selectedShopStr_ == kAll;
    for (const auto& record : dataAry_) {
      if (!anyType && platform::jsonText(record, "typename") != selectedTypeStr_) continue;
      if (!anyQuality && platform::jsonText(record, "qualname") != selectedShopStr_) continue;
      searchAry_.push_back(record);
    }
  }
  collectionView_->setContentOffset({0, 0}, true);
  collectionView_->reloadData();
}

}  // namespace varsk
