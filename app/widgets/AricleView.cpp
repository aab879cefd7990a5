/*
 * Builds the splash's countdown ring entirely in the constructor. It creates a shape layer stroked
 * along one full circle, adds an animation keyed on that layer's stroke end, and puts a centred
 * label on top. Afterwards, the layer is reachable only through progressLayer().
 */
#include "app/widgets/AricleView.h"

#include <numbers>

#include "app/toolbox/ToolForCoding.h"
#include "platform/ui/BezierPath.h"
#include "platform/ui/Label.h"
#include "platform/ui/ShapeLayer.h"

namespace varsk {

AricleView::AricleView(const platform::Rect& frame, const platform::Color& progressColor,
                       double progressWidth)
    : View(frame) {
  const platform::Rect b = bounds();
  progressLayer_ = std::make_shared<platform::ShapeLayer>();
  progressLayer_->setFrame(b);
  progressLayer_->setBackgroundColor(platform::Color::clear());
  progressLayer_->setStrokeColor(progressColor);
  progressLayer_->setFillColor(platform::Color::darkGray());
  progressLayer_->setLineWidth(progressWidth);
  progressLayer_->setLineJoin(platform::LineJoin::Round);
  progressLayer_->setLineCap(platform::LineCap::Round);
  progressLayer_->setStrokeStart(0);
  // With both stroke ends at 0, the layer draws nothing on its own; only the animation added below
  // makes the ring visible.
  progressLayer_->setStrokeEnd(0);
  constexpr double pi = std::numbers::pi;
  // The radius is half the width less the line width, so the stroke's outer edge meets the bounds:
  // a 40-point view with a 2-point line gets radius 19, and the stroke reaches out to 20. The
  // angles from -π/2 to -5π/2 make one full turn that starts at the top.
  progressLayer_->setPath(platform::BezierPath::arc({b.width() / 2, b.height() / 2},
                                                    (b.width() - progressWidth) / 2, -pi / 2,
                                                    -5 * pi / 2, false));
  layer().addSublayer(progressLayer_);
  progressLayer_->addAnimation(
      platform::Animation::basic(kShrinkAnimationKey, 1.0, 0.0, kShrinkDuration),
      kShrinkAnimationKey);

  // The label covers the whole view, so its centred text sits in the middle of the ring.
  auto label = platform::make<platform::Label>(platform::Rect(0, 0, b.width(), b.height()));
  ToolForCoding::initWihtLabel(*label, platform::Color::whiteColor(), 13, 1,
                               platform::TextAlignment::Center);
  label->setText(kSkipText);
  addSubview(label);
}

}  // namespace varsk
