#pragma once

#include <memory>
#include <string>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/Label.h"

namespace varsk {

// The title cell of the title strips: a bold title over the whole cell and a skin-coloured
// underline at its foot, visible until the owner hides it.
class HomeCell_VideoCollectionView : public platform::CollectionViewCell {
 public:
  explicit HomeCell_VideoCollectionView(const platform::Rect& frame = {});

  const std::shared_ptr<platform::Label>& titleLab() const { return titleLab_; }
  void setTitleLab(std::shared_ptr<platform::Label> label) { titleLab_ = std::move(label); }
  const std::shared_ptr<platform::View>& line() const { return line_; }
  void setLine(std::shared_ptr<platform::View> line) { line_ = std::move(line); }

 private:
  std::shared_ptr<platform::Label> titleLab_;
  std::shared_ptr<platform::View> line_;
};

}  // namespace varsk
