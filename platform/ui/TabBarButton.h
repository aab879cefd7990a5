#pragma once

#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TabBarItem.h"

namespace platform {

class TabBar;

// The button a tab bar shows for one item: picture, title and badge.
class TabBarButton : public Control {
 public:
  TabBarButton(std::shared_ptr<TabBarItem> item, TabBar* bar);

  const std::shared_ptr<TabBarItem>& item() const { return item_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }

  // The title colour for the state, from the item's attributes, the shared ones, or the bar.
  Color titleColor(bool selected) const;

  void setSelected(bool selected) override;
  void layoutSubviews() override;

 private:
  friend class TabBar;
  std::shared_ptr<TabBarItem> item_;
  TabBar* bar_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> badgeLabel_;
};

}  // namespace platform
