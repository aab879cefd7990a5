#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/foundation/TypeName.h"
#include "platform/ui/PendingTransition.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

namespace platform {

class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class Window;

enum class ModalPresentationStyle {
  FullScreen,
  // On a phone-sized screen a page sheet covers the whole screen, like full screen.
  PageSheet,
  FormSheet,
  CurrentContext,
  Custom,
  OverFullScreen,
  OverCurrentContext
};
enum class ModalTransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve, PartialCurl };
enum RectEdge : unsigned {
  kRectEdgeNone = 0,
  kRectEdgeTop = 1,
  kRectEdgeLeft = 2,
  kRectEdgeBottom = 4,
  kRectEdgeRight = 8,
  kRectEdgeAll = 15
};
enum class AppearanceState { Disappeared, Appearing, Appeared, Disappearing };

// Seconds an animated push, pop, presentation or dismissal takes on the run loop's clock.
inline constexpr double kScreenTransitionDuration = 0.35;

// A screen. Its view is made on first use of view(): loadView(), then viewDidLoad(). The
// appearance calls come in the order a phone makes them:
//   push A -> B:     A willDisappear, B willAppear, [animation], A didDisappear, B didAppear
//   pop B -> A:      B willDisappear, A willAppear, [animation], B didDisappear, A didAppear
//   tab switch:      old willDisappear, new willAppear, old didDisappear, new didAppear
//   present B on A:  A willDisappear, B willAppear, [animation], B didAppear, A didDisappear
//   dismiss B:       B willDisappear, A willAppear, [animation], A didAppear, B didDisappear
// Only screens that are on screen get them; an animated transition ends on the run loop after
// kScreenTransitionDuration, a transition without animation at once.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
 public:
  ViewController();
  ~ViewController() override;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  virtual std::string className() const { return unqualifiedTypeName(typeid(*this)); }
  template <class T>
  std::shared_ptr<T> sharedAs() {
    return std::dynamic_pointer_cast<T>(shared_from_this());
  }

  // Loads the view on first use.
  const std::shared_ptr<View>& view();
  bool isViewLoaded() const { return static_cast<bool>(view_); }
  void setView(std::shared_ptr<View> view);

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool) {}
  virtual void viewDidAppear(bool) {}
  virtual void viewWillDisappear(bool) {}
  virtual void viewDidDisappear(bool) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void didReceiveMemoryWarning() {}
  virtual void willMoveToParentViewController(ViewController*) {}
  virtual void didMoveToParentViewController(ViewController*) {}

  const std::string& title() const { return title_; }
  // Also the title of the navigation item and of the tab item.
  virtual void setTitle(std::string title);
  const std::shared_ptr<NavigationItem>& navigationItem();
  virtual std::shared_ptr<TabBarItem> tabBarItem();
  void setTabBarItem(std::shared_ptr<TabBarItem> item);

  ViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const {
    return children_;
  }
  void addChildViewController(std::shared_ptr<ViewController> child);
  void removeFromParentViewController();
  // Replaces the child `from` by the child `to` in from's superview: to's view is added, the
  // animations run, and after `duration` on the run loop from's view is removed and
  // `completion` runs with true. Both must be children of this screen.
  void transitionFromViewController(const std::shared_ptr<ViewController>& from,
                                    const std::shared_ptr<ViewController>& to, double duration,
                                    unsigned options, std::function<void()> animations,
                                    std::function<void(bool)> completion);
  // The nearest enclosing navigation or tab bar controller.
  NavigationController* navigationController() const;
  TabBarController* tabBarController() const;

  // Presents over the screen (or the outermost screen containing it). A screen that already
  // presents one, or is not in a window, presents nothing and logs why.
  void presentViewController(std::shared_ptr<ViewController> controller, bool animated,
                             std::function<void()> completion = {});
  // Dismisses what this screen presents, or, when it presents nothing, this screen itself.
  void dismissViewController(bool animated, std::function<void()> completion = {});
  const std::shared_ptr<ViewController>& presentedViewController() const { return presented_; }
  ViewController* presentingViewController() const;
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }

  bool hidesBottomBarWhenPushed() const { return hidesBottomBar_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBar_ = hides; }
  unsigned edgesForExtendedLayout() const { return edges_; }
  void setEdgesForExtendedLayout(unsigned edges) { edges_ = edges; }
  bool extendedLayoutIncludesOpaqueBars() const { return includesOpaqueBars_; }
  void setExtendedLayoutIncludesOpaqueBars(bool includes) { includesOpaqueBars_ = includes; }
  bool automaticallyAdjustsScrollViewInsets() const { return adjustsInsets_; }
  void setAutomaticallyAdjustsScrollViewInsets(bool adjusts) { adjustsInsets_ = adjusts; }

  AppearanceState appearanceState() const { return state_; }
  // Appeared or appearing.
  bool isOnScreen() const {
    return state_ == AppearanceState::Appeared || state_ == AppearanceState::Appearing;
  }

  Responder* nextResponder() const override;

  // Appearance as containers and presentations drive it (with the guards that keep each call
  // once per change). Application code does not call these.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();

 protected:
  // The children that appear and disappear with this screen: by default those whose views
  // are inside this screen's view.
  virtual std::vector<ViewController*> childrenForAppearance() const;
  // Navigation and tab bar controllers drive their children's appearance themselves.
  virtual bool managesChildAppearance() const { return false; }
  // Alert controllers are shown above everything instead of covering the presenter.
  virtual bool isAlertOverlay() const { return false; }
  // Where the presented screen's view goes; alert controllers use the window's overlays.
  virtual void attachPresentedView(Window& window);

 private:
  friend class View;
  friend class NavigationController;
  friend class TabBarController;
  friend class Window;
  void viewDidMoveToWindow(Window* window);
  bool coversPresenter() const;
  ViewController* outermost();

  std::shared_ptr<View> view_;
  std::string title_;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::shared_ptr<TabBarItem> tabBarItem_;
  ViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<ViewController>> children_;
  std::shared_ptr<ViewController> presented_;
  ViewController* presenting_ = nullptr;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  AppearanceState state_ = AppearanceState::Disappeared;
  bool transitionAnimated_ = false;
  bool hidesBottomBar_ = false;
  unsigned edges_ = kRectEdgeAll;
  bool includesOpaqueBars_ = false;
  bool adjustsInsets_ = true;
  bool suppressChildAppearance_ = false;
  PendingTransition childTransition_;
};

}  // namespace platform
