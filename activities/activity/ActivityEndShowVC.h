#pragma once

#include <memory>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ScrollView.h"

namespace varsk {

// "活动图片": a full-screen pager through the photos of an ended activity, opened at the one
// tapped in the grid.
class ActivityEndShowVC : public BaseNavigationViewController {
 public:
  static constexpr const char* kTitle = "活动图片";

  void setEndPicAry(platform::Json pictures) { endPicAry_ = std::move(pictures); }
  void setSelect_img_index(int index) { select_img_index_ = index; }
  int select_img_index() const { return select_img_index_; }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }

  void viewDidLoad() override;

 private:
  platform::Json endPicAry_ = platform::Json::array();
  int select_img_index_ = 0;
  std::shared_ptr<platform::ScrollView> scrollView_;
};

}  // namespace varsk
