#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class ViewController;
class Window;

// Views on the key window (or under `root`), in reading order where they are things the player
// reads, depth first otherwise. Only views the player can see are found, unless `all` is set.
std::vector<std::shared_ptr<View>> findViews(const std::function<bool(const View&)>& match,
                                             View* root = nullptr, bool all = false);
// Views whose text (label text, button title or picture name, field text or placeholder, tab
// title...) is exactly `text`.
std::vector<std::shared_ptr<View>> findViewsWithText(const std::string& text, View* root = nullptr);
std::shared_ptr<View> findViewWithTag(int tag, View* root = nullptr);
std::shared_ptr<View> findViewWithAccessibilityId(const std::string& id, View* root = nullptr);
// Views of a class (or a subclass of it).
template <class T>
std::vector<std::shared_ptr<T>> findViewsOfClass(View* root = nullptr, bool all = false) {
  std::vector<std::shared_ptr<T>> out;
  for (auto& v :
       findViews([](const View& v) { return dynamic_cast<const T*>(&v) != nullptr; }, root, all))
    out.push_back(std::dynamic_pointer_cast<T>(v));
  return out;
}
// Views whose className() is `name` ("Button", "LoginVC's own view class"...).
std::vector<std::shared_ptr<View>> findViewsOfClassName(const std::string& name,
                                                        View* root = nullptr);

// What the player reads on a view (see findViewsWithText).
std::string textOf(const View& view);

// The top page of the navigation stack in front on the key window: the selected tab's, or the
// window's own; null when no navigation stack is in front.
ViewController* frontPage();

}  // namespace platform
