#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/foundation/JsonFwd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

// The card of an ended activity: the cover with its name and the "ended" ribbon, up to four
// thumbnails of its photos and their count. Filled from ActivityRecords::endCellDic.
class EndActivityListCell : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "EndActivityListCell";
  static constexpr double kRowHeightWithPhotos = 210;
  static constexpr double kRowHeightWithoutPhotos = 140;

  EndActivityListCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

  // The row height of an item by whether it has photos.
  static double rowHeight(const platform::Json& item);

  void refreshCellWithDic(const platform::Json& dic);

  const std::shared_ptr<platform::ImageView>& img_top() const { return img_top_; }
  const std::shared_ptr<platform::Label>& lab_title() const { return lab_title_; }
  const std::shared_ptr<platform::View>& view_right() const { return view_right_; }
  const std::array<std::shared_ptr<platform::ImageView>, 4>& thumbnails() const {
    return thumbnails_;
  }
  const std::shared_ptr<platform::Label>& lab_imgNum() const { return lab_imgNum_; }
  const std::shared_ptr<platform::ImageView>& img_next() const { return img_next_; }

  void layoutSubviews() override;

 private:
  void createTopViews();
  void createMiddleView();
  void createBottomViews();

  std::shared_ptr<platform::ImageView> bgImageView_, img_top_, img_next_;
  std::shared_ptr<platform::Label> lab_title_, lab_imgNum_;
  std::shared_ptr<platform::View> view_right_, strip_, bar_;
  std::array<std::shared_ptr<platform::ImageView>, 4> thumbnails_;
};

}  // namespace varsk
