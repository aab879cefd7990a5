#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Transform.h"

namespace platform {

class BitmapContext;
class Timer;
class View;

// What a view shows beyond its frame: corners, border, contents picture, opacity, transform,
// shadow, sublayers and the animations added to it. Every view has one; a layer may also stand
// alone as a sublayer (a shape layer inside a view, for instance).
class Layer : public std::enable_shared_from_this<Layer> {
 public:
  Layer();
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // The view this layer belongs to, if any; its geometry is then the view's.
  View* view() const { return view_; }

  Rect frame() const;
  void setFrame(const Rect& frame);
  Rect bounds() const;

  Color backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const Color& color) { backgroundColor_ = color; }
  double opacity() const { return opacity_; }
  void setOpacity(double opacity) { opacity_ = opacity; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { cornerRadius_ = radius; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) { borderWidth_ = width; }
  Color borderColor() const { return borderColor_; }
  void setBorderColor(const Color& color) { borderColor_ = color; }
  const ImagePtr& contents() const { return contents_; }
  void setContents(ImagePtr image) { contents_ = std::move(image); }
  const Transform3D& transform() const { return transform_; }
  void setTransform(const Transform3D& transform);
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // A layer whose drawing decides which parts of this one show (a shape layer's stroke); none
  // means all of it shows.
  const std::shared_ptr<Layer>& mask() const { return mask_; }
  void setMask(std::shared_ptr<Layer> mask) { mask_ = std::move(mask); }

  void addSublayer(std::shared_ptr<Layer> layer);
  void insertSublayer(std::shared_ptr<Layer> layer, std::size_t index);
  void removeFromSuperlayer();
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  Layer* superlayer() const { return superlayer_; }

  // Records the animation under the key (an empty key gets a fresh one) and ends it on the run
  // loop's clock; an animation already under that key is removed first.
  void addAnimation(Animation animation, std::string key);
  const Animation* animation(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  void removeAnimation(const std::string& key);

  // Draws what the layer itself shows besides background, contents and border (a shape).
  virtual void drawContent(BitmapContext& context) const;

 private:
  friend class View;
  struct Running {
    Animation animation;
    std::shared_ptr<Timer> timer;
    bool done = false;
  };
  void finish(const std::string& key, std::uint64_t id);

  View* view_ = nullptr;
  Layer* superlayer_ = nullptr;
  Rect frame_;
  Color backgroundColor_ = Color::clear();
  double opacity_ = 1;
  bool hidden_ = false;
  bool masksToBounds_ = false;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  ImagePtr contents_;
  Transform3D transform_;
  std::string name_;
  std::shared_ptr<Layer> mask_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::map<std::string, std::pair<std::uint64_t, Running>> animations_;
  std::uint64_t nextAnimationId_ = 1;
};

}  // namespace platform
