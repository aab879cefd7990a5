#pragma once

#include <functional>

#include "platform/ui/View.h"

namespace platform {

class PageDocument;

// The laid-out page inside a web view's scroll view: draws the part of the page the player can
// see and hands taps on it to the web view. The web view keeps the document.
class WebPageView : public View {
 public:
  using View::View;

  void setDocument(PageDocument* document) { document_ = document; }
  void setTapHandler(std::function<void(Point)> handler) { onTap_ = std::move(handler); }

  void draw(BitmapContext& context) const override;
  void touchesEnded(const std::vector<Touch>& touches) override;

  // Drawn at most this many points high at once (the part shown).
  static constexpr double kMaxDrawnHeight = 4096;

 private:
  // The part of the bounds not clipped away by a view around it.
  Rect shownPart() const;

  PageDocument* document_ = nullptr;
  std::function<void(Point)> onTap_;
};

}  // namespace platform
