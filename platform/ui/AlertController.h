#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertPanel.h"
#include "platform/ui/ViewController.h"

namespace platform {

enum class AlertControllerStyle { ActionSheet, Alert };
enum class AlertActionStyle { Default, Cancel, Destructive };

struct AlertAction {
  std::string title;
  AlertActionStyle style = AlertActionStyle::Default;
  std::function<void(const AlertAction&)> handler;
  bool enabled = true;
};

// An alert or action sheet made of actions with their own handlers, presented like a screen
// (presentViewController). It shows above everything without covering its presenter; a tap on
// an action dismisses it, and the action's handler runs once the dismissal has ended.
class AlertController : public ViewController {
 public:
  AlertController(std::optional<std::string> title, std::optional<std::string> message,
                  AlertControllerStyle style);

  const std::optional<std::string>& message() const { return message_; }
  void addAction(AlertAction action);
  // In the order they were added.
  const std::vector<AlertAction>& actions() const { return actions_; }

  // What a tap on the action at `index` (in the order added) does.
  void tapAction(int index);
  const std::shared_ptr<AlertPanel>& panel() { return panel_; }

  void loadView() override;

 protected:
  bool isAlertOverlay() const override { return true; }
  void attachPresentedView(Window& window) override;

 private:
  std::optional<std::string> title_, message_;
  AlertControllerStyle style_;
  std::vector<AlertAction> actions_;
  std::shared_ptr<AlertPanel> panel_;
  bool answered_ = false;
};

}  // namespace platform
