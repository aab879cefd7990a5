/*
 * Builds a column of buttons, one per title, inside a content view of the bar colour, and turns a
 * tap into that title's index for the delegate. Each button is tagged kFirstTag plus its index;
 * the tap handler climbs from the button to the enclosing menu and calls btnRightClickAction,
 * which subtracts kFirstTag again. The delegate is held weakly, so a tap after it is gone is
 * dropped.
 */
#include "app/widgets/TopRightView.h"

#include "app/kit/Skin.h"

namespace varsk {

namespace {
constexpr double kButtonWidth = 70;
constexpr double kButtonHeight = 30;
constexpr double kFontSize = 14;

// The menu a button belongs to (the button sits in the menu's content view).
TopRightView* menuOf(platform::Control& button) {
  // Checks each ancestor in turn and returns the first that is a TopRightView; nullptr makes the
  // tap handler do nothing.
  for (platform::View* v = button.superview(); v; v = v->superview())
    if (auto* menu = dynamic_cast<TopRightView*>(v)) return menu;
  return nullptr;
}
}  // namespace

TopRightView::TopRightView(const platform::Rect& frame, const std::vector<std::string>& titleAry)
    : platform::View(frame) {
  const platform::Color colour = Skin::bar();
  setBackgroundColor(colour);
  auto content =
      platform::make<platform::View>(platform::Rect(0, 0, frame.width(), frame.height()));
  content->setBackgroundColor(colour);
  addSubview(content);
  for (std::size_t i = 0; i < titleAry.size(); ++i) {
    auto button = platform::make<platform::Button>(
        platform::Rect(0, kButtonHeight * static_cast<double>(i), kButtonWidth, kButtonHeight));
    button->setBackgroundColor(platform::Color::clear());
    button->titleLabel()->setFont(platform::Font::boldSystem(kFontSize));
    button->setTitleColor(platform::Color::whiteColor(), platform::kControlStateNormal);
    button->setShowsTouchWhenHighlighted(true);
    button->setTitle(titleAry[i], platform::kControlStateNormal);
    button->setTag(kFirstTag + static_cast<int>(i));
    // The handler captures nothing and finds its menu through the view hierarchy.
    button->addTarget(platform::kControlEventTouchUpInside, [](platform::Control& sender) {
      if (auto* menu = menuOf(sender))
        menu->btnRightClickAction(static_cast<platform::Button&>(sender));
    });
    content->addSubview(button);
  }
}

void TopRightView::btnRightClickAction(platform::Button& sender) {
  // A tag of 6602 reports index 2.
  if (auto delegate = delegate_.lock()) delegate->clickRightTopButton(sender.tag() - kFirstTag);
}

}  // namespace varsk
