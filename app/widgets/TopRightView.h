#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

namespace varsk {

class RightTopViewDelegate {
 public:
  virtual ~RightTopViewDelegate() = default;
  // The index of the tapped title.
  virtual void clickRightTopButton(std::int32_t /*index*/) {}
};

// A drop-down column of 70 x 30 text buttons. It reports taps and leaves hiding to its owner.
class TopRightView : public platform::View {
 public:
  static constexpr int kFirstTag = 6600;

  // Callers give it a frame 70 wide and 30 x the number of titles high.
  TopRightView(const platform::Rect& frame, const std::vector<std::string>& titleAry);

  void btnRightClickAction(platform::Button& sender);

  std::shared_ptr<RightTopViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<RightTopViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 private:
  std::weak_ptr<RightTopViewDelegate> delegate_;
};

}  // namespace varsk
