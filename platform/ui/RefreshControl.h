#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

class ScrollView;

enum class RefreshState { Idle, Pulling, Refreshing, NoMoreData };

// What pull-to-refresh headers and load-more footers share: a state with its text, and an
// action run on the main loop when refreshing begins. The action should hold its screen
// weakly: the screen owns the scroll view that owns this.
class RefreshControl : public View {
 public:
  using Action = std::function<void()>;

  explicit RefreshControl(Action action, double height);

  RefreshState state() const { return state_; }
  bool isRefreshing() const { return state_ == RefreshState::Refreshing; }
  void setTitle(std::string title, RefreshState state);
  std::string title(RefreshState state) const;
  void setAction(Action action) { action_ = std::move(action); }

  virtual void beginRefreshing() = 0;
  virtual void endRefreshing() = 0;

  // Hooks of the scroll view this is attached to.
  virtual void attach(ScrollView& scrollView) = 0;
  virtual void detach(ScrollView& scrollView) = 0;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewDidEndDragging(ScrollView&) {}
  virtual void scrollViewContentSizeDidChange(ScrollView&) {}

 protected:
  virtual void setState(RefreshState state);
  // Runs the action on a later turn of the main loop, if this is still refreshing then.
  void runAction();
  ScrollView* scrollView() const;

  std::shared_ptr<Label> stateLabel_;
  std::map<RefreshState, std::string> titles_;
  RefreshState state_ = RefreshState::Idle;
  Action action_;
};

}  // namespace platform
