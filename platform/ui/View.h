#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/foundation/TypeName.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Animation.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Transform.h"

namespace platform {

class BitmapContext;
class ViewController;
class Window;

// Views and screens are owned by shared pointers; make them with make<T>(...) so that
// shared_from_this() works from their first use.
template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
  return std::make_shared<T>(std::forward<Args>(args)...);
}

enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Redraw,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight
};

// The default tint of a phone's controls.
Color systemTintColor();

// A rectangle on screen with its subviews. Frames are in the superview's coordinates, in
// points; a view owns its subviews, and knows its superview by a plain pointer that the
// superview clears when it lets the view go.
class View : public Responder, public std::enable_shared_from_this<View> {
 public:
  explicit View(const Rect& frame = {});
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // A name for finding views by kind ("Label", "Button", ...); subclasses may give their own.
  virtual std::string className() const { return unqualifiedTypeName(typeid(*this)); }
  template <class T>
  std::shared_ptr<T> sharedAs() {
    return std::dynamic_pointer_cast<T>(shared_from_this());
  }

  Rect frame() const;
  void setFrame(const Rect& frame);
  Rect bounds() const { return bounds_; }
  void setBounds(const Rect& bounds);
  Point center() const { return center_; }
  void setCenter(Point center);
  AffineTransform transform() const { return layer_->transform().affine(); }
  void setTransform(const AffineTransform& transform) {
    layer_->setTransform(Transform3D::fromAffine(transform));
  }

  Color backgroundColor() const { return layer_->backgroundColor(); }
  virtual void setBackgroundColor(const Color& color) { layer_->setBackgroundColor(color); }
  double alpha() const { return layer_->opacity(); }
  void setAlpha(double alpha) { layer_->setOpacity(alpha); }
  bool isHidden() const { return layer_->isHidden(); }
  virtual void setHidden(bool hidden);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode) { contentMode_ = mode; }
  // Inherited from the superview when not set.
  Color tintColor() const;
  void setTintColor(std::optional<Color> color) { tintColor_ = color; }
  const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
  void setAccessibilityIdentifier(std::string id) { accessibilityIdentifier_ = std::move(id); }
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
  Layer& layer() const { return *layer_; }

  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void addSubview(std::shared_ptr<View> view);
  void insertSubview(std::shared_ptr<View> view, std::size_t index);
  void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  bool isDescendantOf(const View* view) const;
  // The window this view is in, or null.
  Window* window() const;
  // This view or the first descendant (depth first) with the tag.
  std::shared_ptr<View> viewWithTag(int tag);

  virtual void willMoveToSuperview(View* newSuperview);
  virtual void didMoveToSuperview();
  virtual void willMoveToWindow(Window* newWindow);
  virtual void didMoveToWindow();
  virtual void didAddSubview(View* subview);
  virtual void willRemoveSubview(View* subview);

  // Layout: constraints of the subviews are resolved, then layoutSubviews() runs. A view that
  // needs layout in a window is laid out when the run loop turns, or at once by
  // layoutIfNeeded().
  void setNeedsLayout();
  void layoutIfNeeded();
  bool needsLayout() const { return needsLayout_; }
  virtual void layoutSubviews();
  virtual Size sizeThatFits(Size size) const;
  void sizeToFit();
  // The natural size; negative components mean none.
  virtual Size intrinsicContentSize() const { return {-1, -1}; }

  void makeConstraints(const std::function<void(ConstraintMaker&)>& build);
  const std::vector<LayoutConstraint>& constraints() const { return constraints_; }

  // Hit testing and coordinates. A point is in the receiver's own coordinates.
  virtual std::shared_ptr<View> hitTest(Point point);
  virtual bool pointInside(Point point) const;
  Point convertPointToSuperview(Point point) const;
  Point convertPointFromSuperview(Point point) const;
  Point convertPointToWindow(Point point) const;
  Point convertPointFromWindow(Point point) const;
  // Between two views of one window; a null view means the window.
  Point convertPoint(Point point, const View* to) const;
  Rect convertRect(const Rect& rect, const View* to) const;
  Rect convertRectToWindow(const Rect& rect) const;
  // Whether the view and all its ancestors are shown (not hidden, not fully transparent).
  bool isVisibleOnScreen() const;

  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return gestureRecognizers_;
  }

  // Makes the first responder inside this view resign; with `force` it resigns even when its
  // delegate says no. True when no field inside is editing afterwards.
  bool endEditing(bool force);

  Responder* nextResponder() const override;
  // Ends editing without asking the delegate (fields override it).
  virtual void resignFirstResponderForced() {}

  // Drawing: what the view itself shows inside its bounds (after background and layer
  // contents, before its subviews and border).
  virtual void draw(BitmapContext& context) const;
  // Draws the view and its subviews into the context, the view's origin at the context's.
  void renderInContext(BitmapContext& context) const;
  // The view and its subviews as a picture at a scale (the screen's when 0).
  ImagePtr snapshot(double scale = 0) const;

  // Animation blocks: `animations` runs at once (values jump to their end), the block is
  // recorded, and `completion` runs on the main loop when the block's time has passed.
  static void animate(double duration, std::function<void()> animations,
                      std::function<void(bool)> completion = {});
  static void animate(double duration, double delay, unsigned options,
                      std::function<void()> animations, std::function<void(bool)> completion = {});
  // A transition of the whole view (flip, cross-dissolve) around the changes `animations` makes.
  static void transition(const std::shared_ptr<View>& view, double duration, unsigned options,
                         std::function<void()> animations,
                         std::function<void(bool)> completion = {});
  // The last animation blocks, oldest first (at most 100).
  static std::vector<AnimationRecord> animationRecords();
  static std::size_t runningAnimationCount();
  static void clearAnimationRecords();

  // Called by the layer when its transform changes.
  virtual void transformDidChange() {}

 protected:
  // Sets the frame as layout does, without asking the superview to lay out again.
  void setFrameFromLayout(const Rect& frame);
  // Subclasses whose content size depends on their bounds (scroll views) hear of changes here.
  virtual void boundsDidChange(const Rect& oldBounds);
  // The natural size changed: constraints that rely on it must be resolved again.
  void invalidateIntrinsicContentSize();
  bool isInLayout() const { return inLayout_; }

 private:
  friend class ViewController;
  friend class Window;
  void attach(std::shared_ptr<View> view, std::size_t index);
  void notifyWillMoveToWindow(Window* newWindow);
  void notifyDidMoveToWindow();
  void markAncestorsDirty();
  void superviewLayoutMayChange();
  bool hasConstrainedSubviews() const;
  void resolveSubviewConstraints();

  std::shared_ptr<Layer> layer_;
  Point center_;
  Rect bounds_;
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  ViewController* viewController_ = nullptr;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
  std::vector<LayoutConstraint> constraints_;
  std::optional<Color> tintColor_;
  std::string accessibilityIdentifier_;
  std::string accessibilityLabel_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  int tag_ = 0;
  bool userInteractionEnabled_ = true;
  bool opaque_ = true;
  bool needsLayout_ = true;
  bool childNeedsLayout_ = false;
  bool inLayout_ = false;
};

}  // namespace platform
