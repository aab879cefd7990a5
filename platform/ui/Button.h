#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/services/images/ImageTarget.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform {

enum class ButtonType { Custom, System };

// A button with a title, a picture and a background picture per state. A state without its
// own value shows the selected, highlighted or disabled value where one applies, else the
// normal one.
class Button : public Control, public ImageTarget {
 public:
  explicit Button(const Rect& frame = {}, ButtonType type = ButtonType::Custom);

  void setTitle(std::optional<std::string> title, unsigned state = kControlStateNormal);
  std::optional<std::string> title(unsigned state) const;
  std::string currentTitle() const { return title(state()).value_or(""); }
  void setTitleColor(std::optional<Color> color, unsigned state = kControlStateNormal);
  Color titleColor(unsigned state) const;
  Color currentTitleColor() const { return titleColor(state()); }
  void setImage(ImagePtr image, unsigned state);
  // The picture of the normal state (what the image loader puts in).
  void setImage(ImagePtr image) override { setImage(std::move(image), kControlStateNormal); }
  ImagePtr image(unsigned state) const;
  ImagePtr currentImage() const { return image(state()); }
  void setBackgroundImage(ImagePtr image, unsigned state = kControlStateNormal);
  ImagePtr backgroundImage(unsigned state) const;
  ImagePtr currentBackgroundImage() const { return backgroundImage(state()); }

  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  bool showsTouchWhenHighlighted() const { return showsTouch_; }
  void setShowsTouchWhenHighlighted(bool shows) { showsTouch_ = shows; }
  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets);

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;

  void layoutSubviews() override;
  Size sizeThatFits(Size size) const override;
  Size intrinsicContentSize() const override;
  void draw(BitmapContext& context) const override;

 private:
  template <class T>
  static std::optional<T> lookup(const std::map<unsigned, T>& values, unsigned state);
  void refresh();
  void apply();

  ButtonType type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, ImagePtr> images_;
  std::map<unsigned, ImagePtr> backgrounds_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  EdgeInsets contentInsets_, titleInsets_, imageInsets_;
  bool showsTouch_ = false;
};

}  // namespace platform
