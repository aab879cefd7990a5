#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace platform {

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
    : bar_(make<NavigationBar>(Rect(0, NavigationBar::kStatusBarHeight, Device::screenWidth(),
                                    NavigationBar::kHeight))) {
  if (root) {
    root->willMoveToParentViewController(this);
    root->parent_ = this;
    children_.push_back(std::move(root));
    children_.back()->didMoveToParentViewController(this);
  }
}

NavigationController::~NavigationController() {
  for (auto& c : leaving_) c->parent_ = nullptr;
}

std::shared_ptr<TabBarItem> NavigationController::tabBarItem() {
  if (tabBarItem_ || children_.empty()) return ViewController::tabBarItem();
  return children_.front()->tabBarItem();
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return children_.empty() ? nullptr : children_.back();
}

std::vector<ViewController*> NavigationController::childrenForAppearance() const {
  if (children_.empty()) return {};
  return {children_.back().get()};
}

void NavigationController::loadView() {
  setView(make<View>(Rect(0, 0, Device::screenWidth(), Device::screenHeight())));
  std::weak_ptr<ViewController> weak = weak_from_this();
  bar_->setBackAction([weak] {
    if (auto self = std::static_pointer_cast<NavigationController>(weak.lock()))
      self->popViewController(true);
  });
  view_->addSubview(bar_);
  if (auto top = topViewController()) installView(top);
  updateBar();
  layoutChildren();
}

void NavigationController::viewDidLayoutSubviews() { layoutChildren(); }

bool NavigationController::showsBottomBar() const {
  for (std::size_t i = 1; i < children_.size(); ++i)
    if (children_[i]->hidesBottomBarWhenPushed()) return false;
  return true;
}

Rect NavigationController::contentFrame(const ViewController& c) const {
  Rect b =
      isViewLoaded() ? view_->bounds() : Rect(0, 0, Device::screenWidth(), Device::screenHeight());
  b.origin = {0, 0};
  bool extendTop = (c.edgesForExtendedLayout() & kRectEdgeTop) &&
                   (bar_->isTranslucent() || c.extendedLayoutIncludesOpaqueBars());
  double top =
      (!barHidden_ && !extendTop) ? NavigationBar::kStatusBarHeight + NavigationBar::kHeight : 0;
  double bottom = 0;
  if (auto* tabs = tabBarController();
      tabs && showsBottomBar() && tabs->tabBar()->isTranslucent()) {
    bool extendBottom = c.edgesForExtendedLayout() & kRectEdgeBottom;
    if (!extendBottom) bottom = TabBar::kHeight;
  }
  return {0, top, b.width(), std::max(0.0, b.height() - top - bottom)};
}

void NavigationController::installView(const std::shared_ptr<ViewController>& c) {
  auto& v = c->view();
  v->setFrame(contentFrame(*c));
  if (v->superview() != view_.get()) view_->insertSubviewBelow(v, bar_.get());
}

void NavigationController::layoutChildren() {
  if (!isViewLoaded()) return;
  const Rect b = view_->bounds();
  bar_->setFrame(Rect(0, NavigationBar::kStatusBarHeight, b.width(), NavigationBar::kHeight));
  bar_->setHidden(barHidden_);
  view_->bringSubviewToFront(bar_.get());
  for (auto& c : children_)
    if (c->isViewLoaded() && c->view_->superview() == view_.get())
      c->view_->setFrame(contentFrame(*c));
}

void NavigationController::updateBar() {
  auto top = topViewController();
  std::shared_ptr<NavigationItem> back;
  if (children_.size() > 1) back = children_[children_.size() - 2]->navigationItem();
  bar_->setItems(top ? top->navigationItem() : nullptr, back);
}

void NavigationController::show(const std::shared_ptr<ViewController>& from,
                                const std::shared_ptr<ViewController>& to,
                                std::vector<std::shared_ptr<ViewController>> leaving,
                                std::vector<std::shared_ptr<ViewController>> arriving,
                                bool animated) {
  for (auto& c : leaving) leaving_.push_back(c);
  if (auto* tabs = tabBarController()) tabs->layoutChildren();
  if (!isViewLoaded()) {
    for (auto& c : leaving) {
      std::erase(leaving_, c);
      c->parent_ = nullptr;
      c->didMoveToParentViewController(nullptr);
    }
    for (auto& c : arriving)
      if (c->parent_ == this) c->didMoveToParentViewController(this);
    return;
  }
  const bool onScreen = isOnScreen() && view_->window();
  if (to) installView(to);
  updateBar();
  layoutChildren();
  if (to && from && from != to && from->isViewLoaded() && from->view_->superview() == view_.get()) {
    // A pop shows the screen below the one leaving; a push lays the new one on top.
    bool pushing = std::find(leaving.begin(), leaving.end(), from) == leaving.end();
    if (!pushing) view_->insertSubviewBelow(to->view_, from->view_.get());
  }
  if (onScreen && from != to) {
    if (from) from->beginAppearanceTransition(false, animated);
    if (to) to->beginAppearanceTransition(true, animated);
  }
  if (auto d = delegate_.lock(); d && to && onScreen)
    d->willShowViewController(*this, *to, animated);
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto finish = [this, from, to, leaving, arriving, animated, onScreen] {
    if (from && from != to && from->isViewLoaded() && from->view_->superview() == view_.get())
      from->view_->removeFromSuperview();
    for (auto& c : leaving)
      if (c->isViewLoaded() && c->view_->superview() == view_.get())
        c->view_->removeFromSuperview();
    if (onScreen && from != to) {
      if (from) from->endAppearanceTransition();
      if (to) to->endAppearanceTransition();
    }
    for (auto& c : leaving) {
      std::erase(leaving_, c);
      c->parent_ = nullptr;
      c->didMoveToParentViewController(nullptr);
    }
    for (auto& c : arriving)
      if (c->parent_ == this) c->didMoveToParentViewController(this);
    if (auto d = delegate_.lock(); d && to && onScreen)
      d->didShowViewController(*this, *to, animated);
  };
  transition_.start(kScreenTransitionDuration, animated && onScreen, std::move(finish));
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller,
                                              bool animated) {
  if (!controller) return;
  if (controller->parent_ || controller->presentingViewController()) {
    log("Pushing " + controller->className() + " which is already shown is not supported");
    return;
  }
  transition_.complete();
  auto from = topViewController();
  controller->willMoveToParentViewController(this);
  controller->parent_ = this;
  children_.push_back(controller);
  show(from, controller, {}, {controller}, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  transition_.complete();
  if (children_.size() < 2) return nullptr;
  auto popped = popToViewController(children_[children_.size() - 2].get(), animated);
  return popped.empty() ? nullptr : popped.back();
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(
    bool animated) {
  transition_.complete();
  if (children_.size() < 2) return {};
  return popToViewController(children_.front().get(), animated);
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController* controller, bool animated) {
  transition_.complete();
  auto it = std::find_if(children_.begin(), children_.end(),
                         [&](const auto& c) { return c.get() == controller; });
  if (it == children_.end() || it + 1 == children_.end()) return {};
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, children_.end());
  auto to = *it;
  auto from = popped.back();
  children_.erase(it + 1, children_.end());
  for (auto& c : popped) c->willMoveToParentViewController(nullptr);
  show(from, to, popped, {}, animated);
  return popped;
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> list,
                                              bool animated) {
  transition_.complete();
  auto from = topViewController();
  std::vector<std::shared_ptr<ViewController>> leaving;
  for (auto& c : children_)
    if (std::find(list.begin(), list.end(), c) == list.end()) leaving.push_back(c);
  std::vector<std::shared_ptr<ViewController>> arriving;
  for (auto& c : leaving) c->willMoveToParentViewController(nullptr);
  for (auto& c : list) {
    if (c->parent_ == this) continue;
    if (c->parent_) c->removeFromParentViewController();
    c->willMoveToParentViewController(this);
    c->parent_ = this;
    arriving.push_back(c);
  }
  children_ = std::move(list);
  auto to = topViewController();
  show(from, to, leaving, arriving, animated);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  if (barHidden_ == hidden) return;
  barHidden_ = hidden;
  if (animated) View::animate(0.2, nullptr);
  layoutChildren();
}

}  // namespace platform
