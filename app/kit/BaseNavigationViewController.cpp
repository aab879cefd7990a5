/*
 * Base screen behaviour for pushed screens. On load it sets a light grey background with layout
 * kept below the bars, and it shows the navigation bar again each time the screen appears. The
 * bar-button setters all build a plain item whose action calls the virtual leftBtnAction or
 * rightBtnAction through a weak reference to the screen. They install it both as the side item and
 * as the back item, so subclasses change behaviour only by overriding those two actions.
 */
#include "app/kit/BaseNavigationViewController.h"

#include <memory>
#include <utility>

#include "platform/foundation/WeakCall.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Animation.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {
// An opaque grey, 238 of 255 on each channel.
const platform::Color kBackground = platform::Color::rgb(238, 238, 238);
constexpr const char* kNavAnimationKey = "ads";
constexpr const char* kNavAnimationType = "cube";
constexpr double kNavAnimationSeconds = 1.0;
}  // namespace

void BaseNavigationViewController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  // No edges extend under the bars, so content starts below the navigation bar.
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  view()->setBackgroundColor(kBackground);
}

void BaseNavigationViewController::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  // The bar is unhidden without animation, which undoes any earlier screen that hid it; a screen
  // outside a stack is left alone.
  if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

void BaseNavigationViewController::viewWillDisappear(bool animated) {
  platform::ViewController::viewWillDisappear(animated);
}

void BaseNavigationViewController::didReceiveMemoryWarning() {
  platform::ViewController::didReceiveMemoryWarning();
}

// The item holds the screen weakly: the screen owns its items.
platform::BarButtonItem::Action BaseNavigationViewController::leftAction() {
  // The member pointer is virtual, so an override in a subclass is what a tap runs.
  return platform::weakCall(sharedAs<BaseNavigationViewController>(),
                           &BaseNavigationViewController::leftBtnAction);
}

platform::BarButtonItem::Action BaseNavigationViewController::rightAction() {
  return platform::weakCall(sharedAs<BaseNavigationViewController>(),
                           &BaseNavigationViewController::rightBtnAction);
}

// The same item goes to both slots, so whichever of setLeftItem or setRightItem runs last decides
// the back item.
void BaseNavigationViewController::setLeftItem(std::shared_ptr<platform::BarButtonItem> item) {
  navigationItem()->setLeftBarButtonItem(item);
  navigationItem()->setBackBarButtonItem(std::move(item));
}

void BaseNavigationViewController::setRightItem(std::shared_ptr<platform::BarButtonItem> item) {
  navigationItem()->setRightBarButtonItem(item);
  navigationItem()->setBackBarButtonItem(std::move(item));
}

void BaseNavigationViewController::setLeftBtnWithImgName(const std::string& imgName) {
  // The image is looked up by name each call; each call builds a new item that replaces the one
  // before.
  setLeftItem(std::make_shared<platform::BarButtonItem>(
      platform::Image::named(imgName), platform::BarButtonItemStyle::Plain, leftAction()));
}

void BaseNavigationViewController::setLeftBtnWithTitle(const std::string& title) {
  setLeftItem(std::make_shared<platform::BarButtonItem>(title, platform::BarButtonItemStyle::Plain,
                                                        leftAction()));
}

void BaseNavigationViewController::setRightBtnWithImgName(const std::string& imgName) {
  setRightItem(std::make_shared<platform::BarButtonItem>(
      platform::Image::named(imgName), platform::BarButtonItemStyle::Plain, rightAction()));
}

void BaseNavigationViewController::setRightBtnWithTitle(const std::string& title) {
  setRightItem(std::make_shared<platform::BarButtonItem>(title, platform::BarButtonItemStyle::Plain,
                                                         rightAction()));
}

void BaseNavigationViewController::leftBtnAction(platform::BarButtonItem& /*sender*/) {
  // Does nothing when the screen is not in a navigation stack.
  if (auto* navigation = navigationController()) navigation->popViewController(true);
}

// Left empty so that only subclasses that override it react to the right button.
void BaseNavigationViewController::rightBtnAction(platform::BarButtonItem& /*sender*/) {}

void BaseNavigationViewController::addNavAnimationWithView(platform::View& view) {
  // The transition has an empty subtype and runs for kNavAnimationSeconds.
  view.layer().addAnimation(
      platform::Animation::transition(kNavAnimationType, "", kNavAnimationSeconds),
      kNavAnimationKey);
}

void BaseNavigationViewController::changeNav() {
  if (auto* navigation = navigationController()) navigation->popToRootViewController(true);
}

}  // namespace varsk
