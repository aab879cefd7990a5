#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertPanel.h"

namespace platform {

class ActionSheet;
class View;

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void actionSheetClickedButton(ActionSheet&, int /*index*/) {}
  virtual void willPresentActionSheet(ActionSheet&) {}
  virtual void didPresentActionSheet(ActionSheet&) {}
  virtual void actionSheetWillDismiss(ActionSheet&, int /*index*/) {}
  virtual void actionSheetDidDismiss(ActionSheet&, int /*index*/) {}
};

// A sheet of buttons from the foot of the screen. Indexes: the destructive button first (when
// given), then the others in order, then the cancel button; buttons added later follow.
class ActionSheet : public std::enable_shared_from_this<ActionSheet> {
 public:
  static constexpr double kDismissDuration = 0.2;

  ActionSheet(std::optional<std::string> title, std::weak_ptr<ActionSheetDelegate> delegate,
              std::optional<std::string> cancelButtonTitle,
              std::optional<std::string> destructiveButtonTitle,
              std::vector<std::string> otherButtonTitles = {});

  const std::optional<std::string>& title() const { return title_; }
  void setDelegate(std::weak_ptr<ActionSheetDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<ActionSheetDelegate> delegate() const { return delegate_.lock(); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
  std::string buttonTitle(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }

  bool isVisible() const { return !panel_.expired(); }
  // Shows on the window of the view (the key window when the view is in none).
  void showInView(View& view);
  void tapButton(int index);
  void dismiss(int buttonIndex, bool animated);
  std::shared_ptr<AlertPanel> panel() const { return panel_.lock(); }

 private:
  std::optional<std::string> title_;
  std::weak_ptr<ActionSheetDelegate> delegate_;
  std::vector<std::string> buttons_;
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
  int tag_ = 0;
  // The window keeps the panel, and the panel keeps this while it shows.
  std::weak_ptr<AlertPanel> panel_;
};

}  // namespace platform
