#pragma once

#include <string>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace varsk {

// The base of every pushed screen: the grey background, the navigation bar shown, and bar
// buttons whose actions screens override (left goes back, right does nothing).
class BaseNavigationViewController : public platform::ViewController {
 public:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void didReceiveMemoryWarning() override;

  // Each makes a plain bar button and also makes it the back item the next screen shows; a
  // later call replaces the item.
  void setLeftBtnWithImgName(const std::string& imgName);
  void setLeftBtnWithTitle(const std::string& title);
  void setRightBtnWithImgName(const std::string& imgName);
  void setRightBtnWithTitle(const std::string& title);

  // Pops one screen, animated.
  virtual void leftBtnAction(platform::BarButtonItem& sender);
  virtual void rightBtnAction(platform::BarButtonItem& sender);

  // A one-second cube transition on the view's layer, under the key "ads".
  void addNavAnimationWithView(platform::View& view);
  // Pops, animated, to the first screen of the stack.
  void changeNav();

 private:
  platform::BarButtonItem::Action leftAction();
  platform::BarButtonItem::Action rightAction();
  void setLeftItem(std::shared_ptr<platform::BarButtonItem> item);
  void setRightItem(std::shared_ptr<platform::BarButtonItem> item);
};

}  // namespace varsk
