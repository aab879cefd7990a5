#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

// What alerts and action sheets show: the screen dimmed behind a box of title, message and
// buttons (centred for an alert, at the foot for a sheet). It covers the whole window, so
// nothing beneath it can be touched while it shows.
class AlertPanel : public View {
 public:
  enum class Layout { Alert, Sheet };
  enum class ButtonRole { Default, Cancel, Destructive };
  struct ButtonSpec {
    std::string title;
    ButtonRole role = ButtonRole::Default;
    int index = 0;  // what a tap reports
    bool enabled = true;
  };

  AlertPanel(Layout layout, std::optional<std::string> title, std::optional<std::string> message,
             std::vector<ButtonSpec> buttons, std::function<void(int)> onTap);

  Layout layout() const { return layout_; }
  const std::optional<std::string>& title() const { return title_; }
  const std::optional<std::string>& message() const { return message_; }
  // Buttons in the order they show.
  const std::vector<ButtonSpec>& buttons() const { return buttons_; }
  const std::vector<std::shared_ptr<Button>>& buttonViews() const { return buttonViews_; }
  // Stops reporting taps (the owner has been dismissed).
  void disconnect() { onTap_ = nullptr; }

  void layoutSubviews() override;
  void draw(BitmapContext& context) const override;

 private:
  Rect boxFrame() const;
  Layout layout_;
  std::optional<std::string> title_, message_;
  std::vector<ButtonSpec> buttons_;
  std::function<void(int)> onTap_;
  std::shared_ptr<Label> titleLabel_, messageLabel_;
  std::vector<std::shared_ptr<Button>> buttonViews_;
};

}  // namespace platform
