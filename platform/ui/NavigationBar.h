#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/BarAppearance.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace platform {

// The bar at the top of a navigation stack: the top screen's title (or title view) and bar
// buttons, and a back button to the screen below when the top screen has no left item.
class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;
  static constexpr double kStatusBarHeight = 20;

  explicit NavigationBar(const Rect& frame = {});
  static BarAppearance& appearance();

  std::optional<Color> barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> color);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style) { barStyle_ = style; }
  const ImagePtr& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(ImagePtr image);
  const ImagePtr& shadowImage() const { return shadowImage_; }
  void setShadowImage(ImagePtr image) { shadowImage_ = std::move(image); }
  const TextAttributes& titleTextAttributes() const { return titleAttributes_; }
  void setTitleTextAttributes(TextAttributes attributes);

  const std::shared_ptr<NavigationItem>& backItem() const { return back_; }
  // The navigation controller shows its top screen's item, and the one below for the back
  // button, and says what the back button does.
  void setItems(std::shared_ptr<NavigationItem> top, std::shared_ptr<NavigationItem> back);
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

  // The views the bar shows now (built on layout).
  const std::shared_ptr<View>& titleView() const { return titleView_; }
  const std::vector<std::shared_ptr<View>>& leftViews() const { return leftViews_; }
  const std::vector<std::shared_ptr<View>>& rightViews() const { return rightViews_; }
  // The back button when one shows, else null.
  const std::shared_ptr<Button>& backButton() const { return backButton_; }

  void layoutSubviews() override;
  void draw(BitmapContext& context) const override;

 private:
  std::shared_ptr<View> makeItemView(const std::shared_ptr<BarButtonItem>& item);
  void rebuild();
  void itemsChanged();

  std::optional<Color> barTint_;
  bool translucent_ = true;
  BarStyle barStyle_ = BarStyle::Default;
  ImagePtr backgroundImage_, shadowImage_;
  TextAttributes titleAttributes_;
  std::shared_ptr<NavigationItem> top_, back_;
  std::function<void()> backAction_;
  std::shared_ptr<View> titleView_;
  std::vector<std::shared_ptr<View>> leftViews_, rightViews_;
  std::shared_ptr<Button> backButton_;
  bool dirty_ = true;
};

}  // namespace platform
