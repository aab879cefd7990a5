/*
 * Draws a two-sided switch from one full-size picture, covered by two transparent buttons that
 * each take half the width. A tap reaches the switch through the button's superview, and choose()
 * swaps the picture and notifies the delegate. The state lives in nowSelect_num_, which the
 * picture follows only through choose().
 */
#include "app/widgets/HomeView_NavigationTop.h"

#include "app/kit/Skin.h"

namespace varsk {

namespace {
// The switch a half belongs to; none once the half has been taken out of it.
HomeView_NavigationTop* owner(platform::Control& half) {
  // The cast returns null for a button that has no superview or sits under some other view.
  return dynamic_cast<HomeView_NavigationTop*>(half.superview());
}
}  // namespace

HomeView_NavigationTop::HomeView_NavigationTop(const platform::Rect& frame, std::string leftImgName,
                                               std::string rightImgName, std::int64_t firstShow)
    : platform::View(frame),
      leftImgNameStr_(std::move(leftImgName)),
      rightImgNameStr_(std::move(rightImgName)),
      nowSelect_num_(firstShow) {
  setBackgroundColor(Skin::bar());
  setClipsToBounds(true);
  createTopSubViews();
}

void HomeView_NavigationTop::createTopSubViews() {
  const double width = frame().width(), height = frame().height();
  btnBgImg_ = platform::make<platform::ImageView>(platform::Rect(0, 0, width, height));
  // Any firstShow other than 1 shows the left picture. With 5, for example, the left side shows,
  // yet a tap on it still notifies the delegate because 5 is not 0.
  btnBgImg_->setImage(
      platform::Image::named(nowSelect_num_ == 1 ? rightImgNameStr_ : leftImgNameStr_));
  // The picture is added first, so the buttons added after it lie above it and receive the taps.
  addSubview(btnBgImg_);

  auto left = platform::make<platform::Button>(platform::Rect(0, 0, width / 2, height));
  left->setBackgroundColor(platform::Color::clear());
  left->setAccessibilityIdentifier(kLeftHalfId);
  // The handler captures nothing, so the button holds no reference to the switch and finds its
  // owner through the view tree at tap time.
  left->addTarget(platform::kControlEventTouchUpInside, [](platform::Control& sender) {
    if (auto* self = owner(sender)) self->leftBtnClick(static_cast<platform::Button&>(sender));
  });
  addSubview(left);

  auto right = platform::make<platform::Button>(platform::Rect(width / 2, 0, width / 2, height));
  right->setBackgroundColor(platform::Color::clear());
  right->setAccessibilityIdentifier(kRightHalfId);
  right->addTarget(platform::kControlEventTouchUpInside, [](platform::Control& sender) {
    if (auto* self = owner(sender)) self->rightBtnClick(static_cast<platform::Button&>(sender));
  });
  addSubview(right);
}

void HomeView_NavigationTop::choose(std::int64_t side) {
  // Tapping the side already chosen changes nothing and does not notify the delegate.
  if (nowSelect_num_ == side) return;
  nowSelect_num_ = side;
  btnBgImg_->setImage(platform::Image::named(side == 1 ? rightImgNameStr_ : leftImgNameStr_));
  if (auto delegate = delegate_.lock())
    delegate->navTopSelectActionWithNum(static_cast<std::int32_t>(side));
}

void HomeView_NavigationTop::leftBtnClick(platform::Button& /*sender*/) { choose(0); }

void HomeView_NavigationTop::rightBtnClick(platform::Button& /*sender*/) { choose(1); }

}  // namespace varsk
