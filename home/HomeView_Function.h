#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform {
class TapGestureRecognizer;
}

namespace varsk {

class HomeView_FunctionDelegate {
 public:
  virtual ~HomeView_FunctionDelegate() = default;
  // The tile tapped, 1 to 6 in the grid's order.
  virtual void optionActionWithNum(int num) = 0;
};

// The home tab's grid of six round tiles; it only reports taps to its delegate.
class HomeView_Function : public platform::View {
 public:
  // Tile i carries the tag kFirstTileTag + i.
  static constexpr int kFirstTileTag = 8600;

  HomeView_Function(const platform::Rect& frame, const std::string& title);

  std::shared_ptr<HomeView_FunctionDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HomeView_FunctionDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  void addSubViews();
  void imgFuncClickTap(platform::TapGestureRecognizer& recognizer);

 private:
  std::weak_ptr<HomeView_FunctionDelegate> delegate_;
};

}  // namespace varsk
