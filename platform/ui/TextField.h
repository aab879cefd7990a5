#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Control.h"
#include "platform/ui/TextInputTraits.h"

namespace platform {

class TextField;

class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
  virtual void textFieldDidBeginEditing(TextField&) {}
  virtual bool textFieldShouldEndEditing(TextField&) { return true; }
  virtual void textFieldDidEndEditing(TextField&) {}
  // Whether `replacement` may replace `range` of the text (a keystroke, a deletion, a paste).
  virtual bool textFieldShouldChangeCharacters(TextField&, TextRange, const std::string&) {
    return true;
  }
  virtual bool textFieldShouldClear(TextField&) { return true; }
  virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
enum class TextBorderStyle { None, Line, Bezel, RoundedRect };

// A one-line text input. While it is the first responder the keyboard is up; typing goes
// through insertText()/deleteBackward()/pressReturn(), which ask the delegate first, as a
// keyboard does.
class TextField : public Control {
 public:
  explicit TextField(const Rect& frame = {});
  ~TextField() override;

  const std::string& text() const { return text_; }
  // Sets the text from code: no delegate is asked, no event is sent.
  void setText(std::string text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder) { placeholder_ = std::move(placeholder); }
  const Font& font() const { return font_; }
  void setFont(const Font& font) { font_ = font; }
  Color textColor() const { return textColor_; }
  void setTextColor(const Color& color) { textColor_ = color; }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment) { alignment_ = alignment; }
  TextBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextBorderStyle style) { borderStyle_ = style; }
  const ImagePtr& background() const { return background_; }
  void setBackground(ImagePtr image) { background_ = std::move(image); }
  TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode) { clearButtonMode_ = mode; }
  bool clearsOnBeginEditing() const { return clearsOnBegin_; }
  void setClearsOnBeginEditing(bool clears) { clearsOnBegin_ = clears; }
  const std::shared_ptr<View>& leftView() const { return leftView_; }
  void setLeftView(std::shared_ptr<View> view);
  TextFieldViewMode leftViewMode() const { return leftViewMode_; }
  void setLeftViewMode(TextFieldViewMode mode);
  const std::shared_ptr<View>& rightView() const { return rightView_; }
  void setRightView(std::shared_ptr<View> view);
  TextFieldViewMode rightViewMode() const { return rightViewMode_; }
  void setRightViewMode(TextFieldViewMode mode);
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSize_ = adjusts; }

  TextInputTraits& traits() { return traits_; }
  const TextInputTraits& traits() const { return traits_; }
  KeyboardType keyboardType() const { return traits_.keyboardType; }
  void setKeyboardType(KeyboardType type) { traits_.keyboardType = type; }
  ReturnKeyType returnKeyType() const { return traits_.returnKeyType; }
  void setReturnKeyType(ReturnKeyType type) { traits_.returnKeyType = type; }
  bool isSecureTextEntry() const { return traits_.secureTextEntry; }
  void setSecureTextEntry(bool secure) { traits_.secureTextEntry = secure; }

  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }

  bool isEditing() const { return editing_; }
  bool canBecomeFirstResponder() const override { return isEnabled(); }
  // Asks the delegate; needs a window. The keyboard comes up.
  bool becomeFirstResponder() override;
  // Asks the delegate; the keyboard goes down unless another field takes over.
  bool resignFirstResponder() override;
  bool isFirstResponder() const override { return editing_; }
  void resignFirstResponderForced() override;

  // The keyboard, at the end of the text (there is no cursor elsewhere). Each returns false
  // when the field is not editing or the delegate refuses.
  bool insertText(const std::string& text);
  bool deleteBackward();
  bool pressReturn();
  // The clear button.
  bool clearText();
  // Whether the clear button shows now.
  bool isClearButtonShown() const;

  // What the field shows: the text (dots when secure), else the placeholder.
  std::string displayedText() const;
  // The band its text is drawn in, on one line: between its side views, inside the inset of a
  // rounded border.
  Rect textRect() const;

  void layoutSubviews() override;
  void draw(BitmapContext& context) const override;
  void willMoveToWindow(Window* newWindow) override;

 protected:
  void endTracking(Point location, bool inside) override;

 private:
  bool shows(TextFieldViewMode mode) const;
  void finishEditing();
  std::string text_;
  std::string placeholder_;
  Font font_ = Font::system(17);
  Color textColor_ = Color::black();
  TextAlignment alignment_ = TextAlignment::Natural;
  TextBorderStyle borderStyle_ = TextBorderStyle::None;
  ImagePtr background_;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  bool clearsOnBegin_ = false;
  std::shared_ptr<View> leftView_, rightView_;
  TextFieldViewMode leftViewMode_ = TextFieldViewMode::Never;
  TextFieldViewMode rightViewMode_ = TextFieldViewMode::Never;
  bool adjustsFontSize_ = false;
  TextInputTraits traits_;
  std::weak_ptr<TextFieldDelegate> delegate_;
  bool editing_ = false;
};

// The last user-perceived character of a text, as the delete key removes it (UTF-16 units).
std::size_t lastCharacterLength(const std::string& text);

}  // namespace platform
