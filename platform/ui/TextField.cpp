#include "platform/ui/TextField.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "platform/foundation/Text.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Window.h"

namespace platform {

std::size_t lastCharacterLength(const std::string& text) {
  if (text.empty()) return 0;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) return u.length() > 0 ? 1 : 0;
  it->setText(u);
  int32_t end = it->last();
  int32_t start = it->previous();
  if (start == icu::BreakIterator::DONE) start = 0;
  return static_cast<std::size_t>(end - start);
}

TextField::TextField(const Rect& frame) : Control(frame) {
  setOpaque(false);
  setContentVerticalAlignment(ContentVerticalAlignment::Center);
}

TextField::~TextField() {
  if (editing_)
    if (Window* w = window()) w->firstResponderDidResign(this);
}

void TextField::setText(std::string text) {
  text_ = std::move(text);
  setNeedsLayout();
}

void TextField::setLeftView(std::shared_ptr<View> view) {
  if (leftView_) leftView_->removeFromSuperview();
  leftView_ = std::move(view);
  if (leftView_) addSubview(leftView_);
  setNeedsLayout();
}

void TextField::setLeftViewMode(TextFieldViewMode mode) {
  leftViewMode_ = mode;
  setNeedsLayout();
}

void TextField::setRightView(std::shared_ptr<View> view) {
  if (rightView_) rightView_->removeFromSuperview();
  rightView_ = std::move(view);
  if (rightView_) addSubview(rightView_);
  setNeedsLayout();
}

void TextField::setRightViewMode(TextFieldViewMode mode) {
  rightViewMode_ = mode;
  setNeedsLayout();
}

bool TextField::becomeFirstResponder() {
  if (editing_) return true;
  Window* w = window();
  if (!w || !isEnabled()) return false;
  auto keep = weak_from_this().lock();
  auto d = delegate_.lock();
  if (d && !d->textFieldShouldBeginEditing(*this)) return false;
  if (!w->makeFirstResponder(this)) return false;
  editing_ = true;
  if (clearsOnBegin_) text_.clear();
  if (d) d->textFieldDidBeginEditing(*this);
  sendActions(kControlEventEditingDidBegin);
  w->showKeyboard();
  setNeedsLayout();
  return true;
}

bool TextField::resignFirstResponder() {
  if (!editing_) return true;
  auto keep = weak_from_this().lock();
  if (auto d = delegate_.lock(); d && !d->textFieldShouldEndEditing(*this)) return false;
  finishEditing();
  return true;
}

void TextField::resignFirstResponderForced() {
  if (editing_) finishEditing();
}

void TextField::finishEditing() {
  auto keep = weak_from_this().lock();
  editing_ = false;
  if (Window* w = window()) w->firstResponderDidResign(this);
  if (auto d = delegate_.lock()) d->textFieldDidEndEditing(*this);
  sendActions(kControlEventEditingDidEnd);
  setNeedsLayout();
}

void TextField::willMoveToWindow(Window* newWindow) {
  if (!newWindow && editing_) finishEditing();
}

void TextField::endTracking(Point, bool inside) {
  if (inside && !editing_) becomeFirstResponder();
}

bool TextField::insertText(const std::string& text) {
  if (!editing_) return false;
  auto keep = weak_from_this().lock();
  TextRange range{utf16Length(text_), 0};
  if (auto d = delegate_.lock(); d && !d->textFieldShouldChangeCharacters(*this, range, text))
    return false;
  text_ += text;
  sendActions(kControlEventEditingChanged);
  setNeedsLayout();
  return true;
}

bool TextField::deleteBackward() {
  if (!editing_ || text_.empty()) return false;
  auto keep = weak_from_this().lock();
  std::size_t length = utf16Length(text_);
  std::size_t n = lastCharacterLength(text_);
  TextRange range{length - n, n};
  if (auto d = delegate_.lock(); d && !d->textFieldShouldChangeCharacters(*this, range, ""))
    return false;
  text_ = utf16Prefix(text_, length - n);
  sendActions(kControlEventEditingChanged);
  setNeedsLayout();
  return true;
}

bool TextField::pressReturn() {
  if (!editing_) return false;
  auto keep = weak_from_this().lock();
  auto d = delegate_.lock();
  bool answer = d ? d->textFieldShouldReturn(*this) : true;
  if (answer) sendActions(kControlEventEditingDidEndOnExit);
  return answer;
}

bool TextField::shows(TextFieldViewMode mode) const {
  switch (mode) {
    case TextFieldViewMode::Never:
      return false;
    case TextFieldViewMode::WhileEditing:
      return editing_;
    case TextFieldViewMode::UnlessEditing:
      return !editing_;
    case TextFieldViewMode::Always:
      return true;
  }
  return false;
}

bool TextField::isClearButtonShown() const { return !text_.empty() && shows(clearButtonMode_); }

bool TextField::clearText() {
  if (!isClearButtonShown()) return false;
  auto keep = weak_from_this().lock();
  if (auto d = delegate_.lock(); d && !d->textFieldShouldClear(*this)) return false;
  text_.clear();
  sendActions(kControlEventEditingChanged);
  setNeedsLayout();
  return true;
}

std::string TextField::displayedText() const {
  if (text_.empty()) return placeholder_;
  if (!traits_.secureTextEntry) return text_;
  std::string dots;
  for (std::size_t i = 0; i < utf16Length(text_); ++i) dots += "•";
  return dots;
}

void TextField::layoutSubviews() {
  const Rect b = bounds();
  if (leftView_) {
    leftView_->setHidden(!shows(leftViewMode_));
    Rect f = leftView_->frame();
    leftView_->setFrame(Rect(0, (b.height() - f.height()) / 2, f.width(), f.height()));
  }
  if (rightView_) {
    rightView_->setHidden(!shows(rightViewMode_));
    Rect f = rightView_->frame();
    rightView_->setFrame(
        Rect(b.width() - f.width(), (b.height() - f.height()) / 2, f.width(), f.height()));
  }
}

void TextField::draw(BitmapContext& context) const {
  const Rect b = bounds();
  if (background_ && !background_->isEmpty()) context.drawImage(*background_, b);
  if (borderStyle_ == TextBorderStyle::RoundedRect) {
    context.fillRoundedRect(b, 5, Color::whiteColor());
    context.strokeRoundedRect(b, 5, Color::white(0.8), 0.5);
  } else if (borderStyle_ == TextBorderStyle::Line) {
    context.strokeRect(b, Color::black(), 1);
  }
  std::string shown = displayedText();
  if (shown.empty()) return;
  Color color = text_.empty() ? Color::white(0.7) : textColor_;
  const Rect band = textRect();
  double h = measureText(shown, font_).height;
  context.drawText(shown, Rect(band.x(), (b.height() - h) / 2, band.width(), h), font_, color,
                   alignment_, 1, LineBreakMode::TruncateTail);
}

Rect TextField::textRect() const {
  const Rect b = bounds();
  double left = leftView_ && shows(leftViewMode_) ? leftView_->frame().maxX() : 0;
  const double right = rightView_ && shows(rightViewMode_) ? rightView_->frame().x() : b.width();
  if (borderStyle_ == TextBorderStyle::RoundedRect && left == 0) left = 7;
  return Rect(left, 0, std::max(0.0, right - left), b.height());
}

}  // namespace platform
