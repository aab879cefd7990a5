#pragma once

#include <memory>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextInputTraits.h"

namespace platform {

class TextView;

class TextViewDelegate : public virtual ScrollViewDelegate {
 public:
  virtual bool textViewShouldBeginEditing(TextView&) { return true; }
  virtual void textViewDidBeginEditing(TextView&) {}
  virtual bool textViewShouldEndEditing(TextView&) { return true; }
  virtual void textViewDidEndEditing(TextView&) {}
  // Whether `text` may replace `range` (the return key types "\n").
  virtual bool textViewShouldChangeText(TextView&, TextRange, const std::string&) { return true; }
  virtual void textViewDidChange(TextView&) {}
};

// A multi-line text input (or display, when not editable). A tap begins editing; typing goes
// through insertText() and deleteBackward(), which ask the delegate first.
class TextView : public ScrollView {
 public:
  explicit TextView(const Rect& frame = {});
  ~TextView() override;

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const Font& font() const { return font_; }
  void setFont(const Font& font) { font_ = font; }
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color) { textColor_ = color; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  EdgeInsets textContainerInset() const { return containerInset_; }
  void setTextContainerInset(const EdgeInsets& inset) { containerInset_ = inset; }
  TextInputTraits& traits() { return traits_; }
  const TextInputTraits& traits() const { return traits_; }

  void setDelegate(std::weak_ptr<TextViewDelegate> delegate);
  std::shared_ptr<TextViewDelegate> textViewDelegate() const { return delegate_.lock(); }

  bool isEditing() const { return editing_; }
  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  bool isFirstResponder() const override { return editing_; }
  void resignFirstResponderForced() override;

  bool insertText(const std::string& text);
  bool deleteBackward();

  // The size the text needs within the width (a huge width gives the one-line width).
  Size sizeThatFits(Size size) const override;
  void touchesEnded(const std::vector<Touch>& touches) override;
  void willMoveToWindow(Window* newWindow) override;
  void draw(BitmapContext& context) const override;

  static constexpr double kLinePadding = 5;

 private:
  void finishEditing();
  std::string text_;
  Font font_ = Font::system(12);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Natural;
  bool editable_ = true;
  EdgeInsets containerInset_{8, 0, 8, 0};
  TextInputTraits traits_;
  std::weak_ptr<TextViewDelegate> delegate_;
  bool editing_ = false;
};

}  // namespace platform
