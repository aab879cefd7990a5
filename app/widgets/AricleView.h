#pragma once

#include <memory>

#include "platform/graphics/Color.h"
#include "platform/ui/View.h"

namespace platform {
class Label;
class ShapeLayer;
}  // namespace platform

namespace varsk {

// The ring over the advert splash: a circle stroked from the top that shrinks away in the
// three seconds the splash stays, around the label "跳过".
class AricleView : public platform::View {
 public:
  static constexpr double kShrinkDuration = 3;
  static constexpr const char* kSkipText = "跳过";
  static constexpr const char* kShrinkAnimationKey = "strokeEnd";

  AricleView(const platform::Rect& frame, const platform::Color& progressColor,
             double progressWidth);

  const std::shared_ptr<platform::ShapeLayer>& progressLayer() const { return progressLayer_; }

 private:
  std::shared_ptr<platform::ShapeLayer> progressLayer_;
};

}  // namespace varsk
