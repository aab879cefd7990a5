#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/View.h"

namespace platform {

struct LaidOutPage;

// The laid-out page inside a web view's scroll view: draws the part of the page the player can
// see from the page's drawing list, with the pictures the web view keeps, and hands taps on it to
// the web view.
class WebPageView : public View {
 public:
  using View::View;

  void setPage(std::shared_ptr<const LaidOutPage> page);
  void setTapHandler(std::function<void(Point)> handler) { onTap_ = std::move(handler); }
  // The picture at an address, or none while it is not there.
  void setPictureSource(std::function<ImagePtr(const std::string&)> source) {
    pictures_ = std::move(source);
  }

  void draw(BitmapContext& context) const override;
  void touchesEnded(const std::vector<Touch>& touches) override;

  // Drawn at most this many points high at once (the part shown).
  static constexpr double kMaxDrawnHeight = 4096;

 private:
  // The part of the bounds not clipped away by a view around it.
  Rect shownPart() const;

  std::shared_ptr<const LaidOutPage> page_;
  std::function<void(Point)> onTap_;
  std::function<ImagePtr(const std::string&)> pictures_;
};

}  // namespace platform
