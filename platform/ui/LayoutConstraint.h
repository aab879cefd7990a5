#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/Geometry.h"

namespace platform {

class View;

enum class LayoutAttribute { Left, Right, Top, Bottom, Width, Height, CenterX, CenterY };

// attribute = target's attribute × multiplier + constant, where the target is the superview
// (its bounds), another view (converted into the superview's coordinates), or nothing (the
// constant alone, for widths and heights).
struct LayoutConstraint {
  LayoutAttribute attribute = LayoutAttribute::Left;
  std::weak_ptr<View> target;
  bool toSuperview = false;
  LayoutAttribute targetAttribute = LayoutAttribute::Left;
  double multiplier = 1;
  double constant = 0;
};

// Builds a view's constraints declaratively, once, right after the view is added:
//   view->makeConstraints([&](ConstraintMaker& make) {
//     make.top().equalTo(button, LayoutAttribute::Bottom).offset(5);
//     make.right().equalTo(button);
//     make.size().equalTo(Size{100, 30});
//   });
class ConstraintMaker {
 public:
  class Item {
   public:
    // The same attributes of `view` (its right for right, its size for size...).
    Item& equalTo(const std::shared_ptr<View>& view);
    Item& equalTo(const std::shared_ptr<View>& view, LayoutAttribute attribute);
    Item& equalToSuperview();
    Item& equalToSuperview(LayoutAttribute attribute);
    Item& equalTo(double value);
    Item& equalTo(Size size);
    // Adds to every constant.
    Item& offset(double value);
    // For edges: top and left move inwards by the insets, bottom and right too.
    Item& insets(const EdgeInsets& insets);

   private:
    friend class ConstraintMaker;
    explicit Item(std::vector<LayoutAttribute> attributes);
    void target(const std::shared_ptr<View>& view, bool superview,
                std::optional<LayoutAttribute> attribute);
    std::vector<LayoutConstraint> constraints_;
  };

  Item& left() { return add({LayoutAttribute::Left}); }
  Item& right() { return add({LayoutAttribute::Right}); }
  Item& top() { return add({LayoutAttribute::Top}); }
  Item& bottom() { return add({LayoutAttribute::Bottom}); }
  Item& width() { return add({LayoutAttribute::Width}); }
  Item& height() { return add({LayoutAttribute::Height}); }
  Item& centerX() { return add({LayoutAttribute::CenterX}); }
  Item& centerY() { return add({LayoutAttribute::CenterY}); }
  Item& edges() {
    return add({LayoutAttribute::Top, LayoutAttribute::Left, LayoutAttribute::Bottom,
                LayoutAttribute::Right});
  }
  Item& size() { return add({LayoutAttribute::Width, LayoutAttribute::Height}); }
  Item& center() { return add({LayoutAttribute::CenterX, LayoutAttribute::CenterY}); }

  std::vector<LayoutConstraint> constraints() const;

 private:
  Item& add(std::vector<LayoutAttribute> attributes);
  std::deque<Item> items_;
};

}  // namespace platform
