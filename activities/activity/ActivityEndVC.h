#pragma once

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace varsk {

// "活动图片": the photos of an ended activity as a grid of four columns; a tapped photo opens
// the pager at it. Everything comes from the list item; nothing is asked of the service.
class ActivityEndVC : public BaseNavigationViewController {
 public:
  static constexpr const char* kTitle = "活动图片";
  static constexpr const char* kNoPhotosText = "活动图片还未上传";
  static constexpr int kFirstPhotoTag = 1002131;

  void setEndPicAry(platform::Json pictures) { endPicAry_ = std::move(pictures); }
  const platform::Json& endPicAry() const { return endPicAry_; }

  void viewDidLoad() override;
  void handleSingleFingerTapEventShowImg(platform::TapGestureRecognizer& recognizer);

 private:
  platform::Json endPicAry_ = platform::Json::array();
};

}  // namespace varsk
