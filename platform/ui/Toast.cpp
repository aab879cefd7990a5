#include "platform/ui/Toast.h"

#include <algorithm>

#include "platform/foundation/Text.h"
#include "platform/foundation/Timer.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
constexpr double kBoxWidth = 200;
constexpr double kToastImageSize = 28;

std::weak_ptr<Toast>& currentSlot() {
  static std::weak_ptr<Toast> slot;
  return slot;
}
}  // namespace

Toast::Toast(ToastKind kind, std::string text) : kind_(kind), text_(std::move(text)) {
  setUserInteractionEnabled(false);
  setOpaque(false);
  label_ = make<Label>();
  label_->setText(text_);
  label_->setFont(Font::system(15));
  label_->setTextColor(Color::whiteColor());
  label_->setTextAlignment(TextAlignment::Center);
  label_->setNumberOfLines(0);
  imageView_ = make<ImageView>();
  imageView_->setImage(
      Image::named(kind == ToastKind::Success ? kSuccessImageName : kInfoImageName));
  imageView_->setContentMode(ContentMode::ScaleAspectFit);
  addSubview(imageView_);
  addSubview(label_);
}

double Toast::displayDuration(const std::string& text) {
  double d = 0.06 * static_cast<double>(utf16Length(text)) + 0.5;
  return std::clamp(d, kMinimumDuration, kMaximumDuration);
}

std::shared_ptr<Toast> Toast::showInfo(const std::string& text, std::function<void()> completion) {
  return show(ToastKind::Info, text, std::move(completion));
}

std::shared_ptr<Toast> Toast::showSuccess(const std::string& text,
                                          std::function<void()> completion) {
  return show(ToastKind::Success, text, std::move(completion));
}

std::shared_ptr<Toast> Toast::current() { return currentSlot().lock(); }

void Toast::dismiss() {
  if (auto t = current()) t->finish();
}

std::shared_ptr<Toast> Toast::show(ToastKind kind, const std::string& text,
                                   std::function<void()> completion) {
  dismiss();
  auto toast = make<Toast>(kind, text);
  toast->completion_ = std::move(completion);
  if (auto window = Window::keyWindow()) {
    toast->setFrame(window->bounds());
    window->addOverlay(Window::OverlayKind::Toast, toast);
  }
  currentSlot() = toast;
  toast->timer_ = Timer::scheduled(displayDuration(text) + kFadeDuration, false,
                                   [toast](Timer&) { toast->finish(); });
  return toast;
}

void Toast::finish() {
  auto keep = std::static_pointer_cast<Toast>(shared_from_this());
  if (auto timer = timer_.lock()) timer->invalidate();
  timer_.reset();
  if (currentSlot().lock().get() == this) currentSlot().reset();
  removeFromSuperview();
  auto completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion();
}

void Toast::layoutSubviews() {
  const Rect b = bounds();
  Size text = measureText(text_, Font::system(15), kBoxWidth - 30);
  double h = 16 + kToastImageSize + 8 + text.height + 16;
  Rect box((b.width() - kBoxWidth) / 2, (b.height() - h) / 2, kBoxWidth, h);
  imageView_->setFrame(
      Rect(box.midX() - kToastImageSize / 2, box.y() + 16, kToastImageSize, kToastImageSize));
  label_->setFrame(
      Rect(box.x() + 15, box.y() + 16 + kToastImageSize + 8, kBoxWidth - 30, text.height));
}

void Toast::draw(BitmapContext& context) const {
  Rect box = imageView_->frame();
  double h = label_->frame().maxY() + 16 - (box.y() - 16);
  context.fillRoundedRect(Rect((bounds().width() - kBoxWidth) / 2, box.y() - 16, kBoxWidth, h), 14,
                          Color::black().withAlpha(0.8));
}

}  // namespace platform
