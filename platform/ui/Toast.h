#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

class Timer;

enum class ToastKind { Info, Success };

// A short message over the key window, an information or a success (with its picture). One
// shows at a time: a new one replaces the one showing. It stays for a time that grows with the
// length of its text, fades, and then runs its completion. It takes no touches.
class Toast : public View {
 public:
  static constexpr double kFadeDuration = 0.15;
  static constexpr double kMinimumDuration = 1.5;
  static constexpr double kMaximumDuration = 5.0;
  static constexpr const char* kSuccessImageName = "success";
  static constexpr const char* kInfoImageName = "info";

  Toast(ToastKind kind, std::string text);

  static std::shared_ptr<Toast> showInfo(const std::string& text,
                                         std::function<void()> completion = {});
  static std::shared_ptr<Toast> showSuccess(const std::string& text,
                                            std::function<void()> completion = {});
  // The toast showing now, if any.
  static std::shared_ptr<Toast> current();
  // Takes the toast away now; its completion runs.
  static void dismiss();
  // Seconds a toast with the text stays before it fades.
  static double displayDuration(const std::string& text);

  ToastKind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  void layoutSubviews() override;
  void draw(BitmapContext& context) const override;

 private:
  static std::shared_ptr<Toast> show(ToastKind kind, const std::string& text,
                                     std::function<void()> completion);
  void finish();
  ToastKind kind_;
  std::string text_;
  std::function<void()> completion_;
  std::shared_ptr<Label> label_;
  std::shared_ptr<ImageView> imageView_;
  // The run loop keeps the timer, and the timer keeps the toast until it ends.
  std::weak_ptr<Timer> timer_;
};

}  // namespace platform
