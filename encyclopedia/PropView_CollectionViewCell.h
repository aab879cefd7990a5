#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace varsk {

// The grid cell of the encyclopedia's item, soul-item and material lists: a picture over a
// name in the caption colour. Each grid registers it under its own reuse identifier.
class PropView_CollectionViewCell : public platform::CollectionViewCell {
 public:
  static constexpr const char* kPlaceholder = "default_hero@3x";

  explicit PropView_CollectionViewCell(const platform::Rect& frame = {});

  // What every grid shows in it: the picture from the percent-encoded address (the
  // placeholder until it has loaded, or when it cannot be), the name, a white cell.
  void showItem(const std::string& pictureUrl, const std::string& name);

  const std::shared_ptr<platform::ImageView>& img_top() const { return img_top_; }
  void setImg_top(std::shared_ptr<platform::ImageView> view) { img_top_ = std::move(view); }
  const std::shared_ptr<platform::Label>& lab_bottom() const { return lab_bottom_; }
  void setLab_bottom(std::shared_ptr<platform::Label> label) { lab_bottom_ = std::move(label); }

 private:
  std::shared_ptr<platform::ImageView> img_top_;
  std::shared_ptr<platform::Label> lab_bottom_;
};

}  // namespace varsk
