#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertPanel.h"

namespace platform {

class AlertView;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertViewClickedButton(AlertView&, int /*index*/) {}
  virtual void willPresentAlertView(AlertView&) {}
  virtual void didPresentAlertView(AlertView&) {}
  virtual void alertViewWillDismiss(AlertView&, int /*index*/) {}
  virtual void alertViewDidDismiss(AlertView&, int /*index*/) {}
};

// A blocking alert: title, message, an optional cancel button (index 0) and other buttons
// (indexes after it, in order). It shows over everything on the key window; a tap on a button
// tells the delegate the index, then the alert goes away.
class AlertView : public std::enable_shared_from_this<AlertView> {
 public:
  static constexpr double kDismissDuration = 0.2;
  // Posted as an alert comes up, before its delegate hears of it, with "tag", "title",
  // "message" and "buttons" (titles by index) as the user info: tests and the console see every
  // alert without being its delegate.
  static constexpr const char* kWillPresentNotification = "AlertViewWillPresentNotification";

  AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
            std::optional<std::string> cancelButtonTitle,
            std::vector<std::string> otherButtonTitles = {});

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const std::string& message() const { return message_; }
  void setMessage(std::string message) { message_ = std::move(message); }
  void setDelegate(std::weak_ptr<AlertViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
  std::string buttonTitle(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }

  void show();
  // What a tap on the button does: the delegate hears of the click, then of the dismissal.
  void tapButton(int index);
  // Dismissal from code: no click is reported.
  void dismiss(int buttonIndex, bool animated);
  std::shared_ptr<AlertPanel> panel() const { return panel_.lock(); }

 private:
  std::string title_, message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  std::vector<std::string> buttons_;
  int cancelIndex_ = -1;
  int tag_ = 0;
  // The window keeps the panel, and the panel keeps this while it shows.
  std::weak_ptr<AlertPanel> panel_;
};

}  // namespace platform
