#pragma once

#include <memory>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

namespace varsk {

// The title cell of the news strip: a bold 16-point title over the whole cell, a skin-coloured
// underline at its foot and a light-grey hairline along the bottom.
class HomeCell_CollectionView : public platform::CollectionViewCell {
 public:
  explicit HomeCell_CollectionView(const platform::Rect& frame = {});

  const std::shared_ptr<platform::Label>& titleLab() const { return titleLab_; }
  const std::shared_ptr<platform::View>& line() const { return line_; }

 private:
  std::shared_ptr<platform::Label> titleLab_;
  std::shared_ptr<platform::View> line_;
};

}  // namespace varsk
