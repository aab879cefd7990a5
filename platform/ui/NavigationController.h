#pragma once

#include <memory>
#include <vector>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace platform {

class NavigationController;

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void willShowViewController(NavigationController&, ViewController&, bool) {}
  virtual void didShowViewController(NavigationController&, ViewController&, bool) {}
};

// A stack of screens under a navigation bar. The stack changes at once; the views and the
// appearance calls follow the transition (see ViewController).
class NavigationController : public ViewController {
 public:
  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
  ~NavigationController() override;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
    return childViewControllers();
  }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  std::shared_ptr<ViewController> topViewController() const;

  void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // The screen taken off, or null when only the root is left.
  std::shared_ptr<ViewController> popViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* controller,
                                                                   bool animated);
  bool isTransitioning() const { return transition_.isRunning(); }

  const std::shared_ptr<NavigationBar>& navigationBar() const { return bar_; }
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated);

  void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // Where a screen's view goes under the bar.
  Rect contentFrame(const ViewController& controller) const;
  // Whether the tab bar shows for the current stack.
  bool showsBottomBar() const;

  // A stack shows its root screen's tab item unless it was given one of its own.
  std::shared_ptr<TabBarItem> tabBarItem() override;

  void loadView() override;
  void viewDidLayoutSubviews() override;

 protected:
  std::vector<ViewController*> childrenForAppearance() const override;
  bool managesChildAppearance() const override { return true; }

 private:
  void show(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
            std::vector<std::shared_ptr<ViewController>> leaving,
            std::vector<std::shared_ptr<ViewController>> arriving, bool animated);
  void installView(const std::shared_ptr<ViewController>& controller);
  void layoutChildren();
  void updateBar();

  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
  std::vector<std::shared_ptr<ViewController>> leaving_;
  PendingTransition transition_;
};

}  // namespace platform
