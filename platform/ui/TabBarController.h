#pragma once

#include <memory>
#include <vector>

#include "platform/ui/TabBar.h"
#include "platform/ui/ViewController.h"

namespace platform {

class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool shouldSelectViewController(TabBarController&, ViewController&) { return true; }
  virtual void didSelectViewController(TabBarController&, ViewController&) {}
};

// Tabs of screens (usually navigation stacks) with a tab bar at the foot. The tab bar hides
// while a screen of the selected stack above its root hides the bottom bar when pushed.
class TabBarController : public ViewController {
 public:
  TabBarController();

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
    return childViewControllers();
  }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                          bool animated = false);
  int selectedIndex() const { return selected_; }
  // Selecting from code asks no delegate.
  void setSelectedIndex(int index);
  std::shared_ptr<ViewController> selectedViewController() const;
  void setSelectedViewController(const ViewController* controller);
  const std::shared_ptr<TabBar>& tabBar() const { return tabBar_; }
  void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // What a tap on tab `index` does: the delegate may refuse; tapping the selected tab of a
  // navigation stack goes back to its root.
  void tapTab(int index);
  bool isTabBarHidden() const;
  // Re-reads the tabs' items (a screen replaced its tab item).
  void refreshTabBarItems();
  void layoutChildren();

  void loadView() override;
  void viewDidLayoutSubviews() override;

 protected:
  std::vector<ViewController*> childrenForAppearance() const override;
  bool managesChildAppearance() const override { return true; }

 private:
  std::shared_ptr<TabBar> tabBar_;
  int selected_ = -1;
  std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace platform
