#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/BarAppearance.h"
#include "platform/ui/TabBarButton.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"

namespace platform {

// The bar of tabs at the foot of a tab bar controller.
class TabBar : public View {
 public:
  static constexpr double kHeight = 49;

  explicit TabBar(const Rect& frame = {});
  static BarAppearance& appearance();

  std::optional<Color> barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<Color> color) { barTint_ = color; }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent);
  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style) { barStyle_ = style; }
  const ImagePtr& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(ImagePtr image) { backgroundImage_ = std::move(image); }
  const ImagePtr& selectionIndicatorImage() const { return selectionIndicator_; }
  void setSelectionIndicatorImage(ImagePtr image) { selectionIndicator_ = std::move(image); }
  const ImagePtr& shadowImage() const { return shadowImage_; }
  void setShadowImage(ImagePtr image) { shadowImage_ = std::move(image); }

  const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items);
  int selectedIndex() const { return selected_; }
  void setSelectedIndex(int index);
  const std::vector<std::shared_ptr<TabBarButton>>& buttons() const { return buttons_; }
  // What a tap on a tab asks (the tab bar controller decides).
  void setSelectAction(std::function<void(int)> action) { selectAction_ = std::move(action); }

  void layoutSubviews() override;
  void draw(BitmapContext& context) const override;

 private:
  void itemsChanged();
  std::optional<Color> barTint_;
  bool translucent_ = true;
  BarStyle barStyle_ = BarStyle::Default;
  ImagePtr backgroundImage_, selectionIndicator_, shadowImage_;
  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::vector<std::shared_ptr<TabBarButton>> buttons_;
  int selected_ = -1;
  std::function<void(int)> selectAction_;
  bool dirty_ = true;
};

}  // namespace platform
