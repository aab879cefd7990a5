#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"

namespace platform {

class View;

enum class BarButtonItemStyle { Plain, Bordered, Done };
// How a bar draws a picture: in the bar's tint (template, the default in bars) or in its own
// colours.
enum class ImageRendering { Automatic, AlwaysOriginal, AlwaysTemplate };

// A button of a navigation bar: a title, a picture or a view of its own, and an action.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
 public:
  using Action = std::function<void(BarButtonItem&)>;

  BarButtonItem(std::string title, BarButtonItemStyle style, Action action);
  BarButtonItem(ImagePtr image, BarButtonItemStyle style, Action action);
  explicit BarButtonItem(std::shared_ptr<View> customView);

  const std::string& title() const { return title_; }
  void setTitle(std::string title);
  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image);
  ImageRendering imageRendering() const { return rendering_; }
  void setImageRendering(ImageRendering rendering);
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle style) { style_ = style; }
  void setAction(Action action) { action_ = std::move(action); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  const std::optional<Color>& tintColor() const { return tint_; }
  void setTintColor(std::optional<Color> color);
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  const std::shared_ptr<View>& customView() const { return customView_; }

  // What a tap does: the action, when the item is enabled.
  void trigger();

  // The bar showing the item hears of changes through this.
  void setChangeHandler(std::function<void()> handler) { changed_ = std::move(handler); }

 private:
  void changed() {
    if (changed_) changed_();
  }
  std::string title_;
  ImagePtr image_;
  ImageRendering rendering_ = ImageRendering::Automatic;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  Action action_;
  bool enabled_ = true;
  std::optional<Color> tint_;
  int tag_ = 0;
  std::shared_ptr<View> customView_;
  std::function<void()> changed_;
};

}  // namespace platform
