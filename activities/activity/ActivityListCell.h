#pragma once

#include <memory>
#include <string>

#include "platform/foundation/JsonFwd.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

namespace varsk {

// A card of an activity list: the picture with the title and the status ribbon, and a strip
// with the place, the start day and the head count. Filled from ActivityRecords::listCellDic.
class ActivityListCell : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ActivityListCell";
  static constexpr double kRowHeight = 160;

  ActivityListCell(platform::TableViewCellStyle style, std::string reuseIdentifier);

  void refreshCellWithDic(const platform::Json& dic);
  // Date text of the service as "yyyy-MM-dd" in the device's time zone.
  static std::string timeStrTran(const std::string& dateText);

  const std::shared_ptr<platform::ImageView>& img_top() const { return img_top_; }
  const std::shared_ptr<platform::Label>& lab_title() const { return lab_title_; }
  const std::shared_ptr<platform::View>& view_right() const { return view_right_; }
  const std::shared_ptr<platform::Label>& lab_location() const { return lab_location_; }
  const std::shared_ptr<platform::Label>& lab_time() const { return lab_time_; }
  const std::shared_ptr<platform::Label>& lab_person() const { return lab_person_; }

 private:
  void createTopViews();
  void createBottomViews();

  std::shared_ptr<platform::ImageView> bgImageView_, img_top_;
  std::shared_ptr<platform::Label> lab_title_, lab_location_, lab_time_, lab_person_;
  std::shared_ptr<platform::View> view_right_;
};

}  // namespace varsk
