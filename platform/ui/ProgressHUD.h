#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

class Timer;

enum class ProgressHUDMode { Indeterminate, Text };

// A progress box over a view: a spinner with its label, or the label alone. It covers the view
// it is added to, so that view takes no touches while it shows. Hiding takes the animation's
// time on the run loop when animated; then the HUD leaves its view (when asked to) and the
// completion runs.
class ProgressHUD : public View {
 public:
  static constexpr double kAnimationDuration = 0.3;

  explicit ProgressHUD(const Rect& frame = {});
  // A HUD with the bounds of the view, not yet added or shown.
  static std::shared_ptr<ProgressHUD> forView(const View& view);
  // A HUD added to the view and shown.
  static std::shared_ptr<ProgressHUD> showAddedTo(View& view, bool animated);

  ProgressHUDMode mode() const { return mode_; }
  void setMode(ProgressHUDMode mode);
  const std::string& labelText() const { return labelText_; }
  void setLabelText(std::string text);
  const std::string& detailsLabelText() const { return detailsText_; }
  void setDetailsLabelText(std::string text);
  bool isSquare() const { return square_; }
  void setSquare(bool square);
  double margin() const { return margin_; }
  void setMargin(double margin);
  bool dimBackground() const { return dimBackground_; }
  void setDimBackground(bool dim) { dimBackground_ = dim; }
  bool removeFromSuperViewOnHide() const { return removeOnHide_; }
  void setRemoveFromSuperViewOnHide(bool remove) { removeOnHide_ = remove; }
  Size minSize() const { return minSize_; }
  void setMinSize(Size size) { minSize_ = size; }
  std::function<void()> completionBlock() const { return completion_; }
  void setCompletionBlock(std::function<void()> completion) { completion_ = std::move(completion); }

  void show(bool animated);
  void hide(bool animated);
  // Hides once `delay` seconds have passed on the run loop's clock.
  void hide(bool animated, double delay);
  bool isShowing() const { return showing_; }
  // The rounded box in the HUD's coordinates.
  Rect boxFrame() const;

  void layoutSubviews() override;
  void draw(BitmapContext& context) const override;
  void didMoveToWindow() override;

 private:
  void done();
  void cancelTimers();
  ProgressHUDMode mode_ = ProgressHUDMode::Indeterminate;
  std::string labelText_, detailsText_;
  bool square_ = false;
  double margin_ = 20;
  bool dimBackground_ = false;
  bool removeOnHide_ = false;
  Size minSize_;
  bool showing_ = false;
  std::function<void()> completion_;
  std::shared_ptr<Label> label_, detailsLabel_;
  std::weak_ptr<Timer> delayTimer_;
  std::shared_ptr<Timer> doneTimer_;
};

}  // namespace platform
