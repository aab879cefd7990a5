#include "platform/testing/ViewQuery.h"

#include "platform/testing/ScreenScan.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

bool showsItself(const View& v) { return !v.isHidden() && v.alpha() >= 0.01; }

void walk(View& v, const Rect& clip, bool all, const std::function<bool(const View&)>& match,
          std::vector<ScreenElement>& out) {
  if (!all && !showsItself(v)) return;
  Rect visible = v.convertRectToWindow(v.bounds()).intersection(clip);
  if (all || !visible.isEmpty())
    if (match(v)) out.push_back({ScreenElement::Kind::Label, v.shared_from_this(), visible});
  Rect childClip = v.clipsToBounds() && !all ? visible : clip;
  if (!all && v.clipsToBounds() && visible.isEmpty()) return;
  for (const auto& sub : v.subviews()) walk(*sub, childClip, all, match, out);
}

View* defaultRoot(View* root) {
  if (root) return root;
  auto w = Window::keyWindow();
  return w.get();
}

}  // namespace

std::vector<std::shared_ptr<View>> findViews(const std::function<bool(const View&)>& match,
                                             View* root, bool all) {
  root = defaultRoot(root);
  if (!root) return {};
  if (auto* w = root->window()) w->settleLayout();
  std::vector<ScreenElement> found;
  Rect clip = root->window() ? root->window()->bounds() : root->convertRectToWindow(root->bounds());
  walk(*root, all ? Rect(-1e9, -1e9, 2e9, 2e9) : clip, all, match, found);
  if (!all) sortInReadingOrder(found);
  std::vector<std::shared_ptr<View>> out;
  for (auto& e : found) out.push_back(e.view);
  return out;
}

std::vector<std::shared_ptr<View>> findViewsWithText(const std::string& text, View* root) {
  return findViews([&](const View& v) { return ScreenScan::textOf(v) == text; }, root);
}

std::shared_ptr<View> findViewWithTag(int tag, View* root) {
  auto found = findViews([&](const View& v) { return v.tag() == tag; }, root);
  return found.empty() ? nullptr : found.front();
}

std::shared_ptr<View> findViewWithAccessibilityId(const std::string& id, View* root) {
  auto found = findViews([&](const View& v) { return v.accessibilityIdentifier() == id; }, root);
  return found.empty() ? nullptr : found.front();
}

std::vector<std::shared_ptr<View>> findViewsOfClassName(const std::string& name, View* root) {
  return findViews([&](const View& v) { return v.className() == name; }, root);
}

std::string textOf(const View& view) { return ScreenScan::textOf(view); }

ViewController* frontPage() {
  auto window = Application::shared().keyWindow();
  if (!window || !window->rootViewController()) return nullptr;
  ViewController* front = window->topPresentedViewController().get();
  if (auto* tabs = dynamic_cast<TabBarController*>(front))
    front = tabs->selectedViewController().get();
  if (auto* navigation = dynamic_cast<NavigationController*>(front))
    front = navigation->topViewController().get();
  return front && front->navigationController() ? front : nullptr;
}

}  // namespace platform
