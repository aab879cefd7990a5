#include "platform/ui/LayoutConstraint.h"

#include <optional>

namespace platform {

ConstraintMaker::Item::Item(std::vector<LayoutAttribute> attributes) {
  for (auto a : attributes) {
    LayoutConstraint c;
    c.attribute = a;
    c.targetAttribute = a;
    constraints_.push_back(c);
  }
}

void ConstraintMaker::Item::target(const std::shared_ptr<View>& view, bool superview,
                                   std::optional<LayoutAttribute> attribute) {
  for (auto& c : constraints_) {
    c.target = view;
    c.toSuperview = superview;
    c.targetAttribute = attribute.value_or(c.attribute);
  }
}

ConstraintMaker::Item& ConstraintMaker::Item::equalTo(const std::shared_ptr<View>& view) {
  target(view, false, std::nullopt);
  return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::equalTo(const std::shared_ptr<View>& view,
                                                      LayoutAttribute attribute) {
  target(view, false, attribute);
  return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::equalToSuperview() {
  target(nullptr, true, std::nullopt);
  return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::equalToSuperview(LayoutAttribute attribute) {
  target(nullptr, true, attribute);
  return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::equalTo(double value) {
  for (auto& c : constraints_) c.constant = value;
  return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::equalTo(Size size) {
  for (auto& c : constraints_) {
    if (c.attribute == LayoutAttribute::Width) c.constant = size.width;
    if (c.attribute == LayoutAttribute::Height) c.constant = size.height;
  }
  return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::offset(double value) {
  for (auto& c : constraints_) c.constant += value;
  return *this;
}

ConstraintMaker::Item& ConstraintMaker::Item::insets(const EdgeInsets& in) {
  for (auto& c : constraints_) {
    switch (c.attribute) {
      case LayoutAttribute::Top:
        c.constant += in.top;
        break;
      case LayoutAttribute::Left:
        c.constant += in.left;
        break;
      case LayoutAttribute::Bottom:
        c.constant -= in.bottom;
        break;
      case LayoutAttribute::Right:
        c.constant -= in.right;
        break;
      default:
        break;
    }
  }
  return *this;
}

ConstraintMaker::Item& ConstraintMaker::add(std::vector<LayoutAttribute> attributes) {
  items_.push_back(Item(std::move(attributes)));
  return items_.back();
}

std::vector<LayoutConstraint> ConstraintMaker::constraints() const {
  std::vector<LayoutConstraint> out;
  for (const auto& item : items_)
    out.insert(out.end(), item.constraints_.begin(), item.constraints_.end());
  return out;
}

}  // namespace platform
