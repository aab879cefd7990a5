/*
 * Shows an ended activity's photos as a four-column grid of thumbnails, or a centred notice when
 * there are none. A tap on a thumbnail builds the pager with the whole list and the tapped index,
 * then pushes it. The index travels through each image view's tag, offset by kFirstPhotoTag.
 */
#include "activities/activity/ActivityEndVC.h"

#include "activities/activity/ActivityEndShowVC.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"

namespace varsk {

void ActivityEndVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  const double width = platform::Device::screenWidth();
  const double height = platform::Device::screenHeight();
  // A list that is missing, not an array or empty shows only the notice and builds no grid.
  if (!endPicAry_.is_array() || endPicAry_.empty()) {
    // The label is centred on the area below the bars and then lifted 100 points.
    auto label = platform::make<platform::Label>(platform::Rect(
        0, (height - platform::NavigationBar::kStatusBarHeight - platform::NavigationBar::kHeight) / 2 - 100,
        width, 50));
    ToolForCoding::initWihtLabel(*label, platform::Color::darkGray(), 17, 1,
                                 platform::TextAlignment::Center);
    label->setFont(platform::Font::boldSystem(17));
    label->setText(kNoPhotosText);
    view()->addSubview(label);
    return;
  }
  // Four cells with 15-point margins on each side and three 10-point gaps take 15 + 15 + 30 = 60
  // points, so on a 375-wide screen each cell is 78.75 wide.
  const double w = (width - 60) / 4;
  // The tap handler holds only a weak reference to the controller; once the controller is gone, a
  // tap does nothing.
  std::weak_ptr<ActivityEndVC> weakSelf = sharedAs<ActivityEndVC>();
  for (std::size_t i = 0; i < endPicAry_.size(); ++i) {
    // Item i goes to column i % 4 and row i / 4, with rows 60 apart. Item 5 lands in column 1, row
    // 1: x = 78.75 + 10 + 15 = 103.75, y = 80.
    auto photo = platform::make<platform::ImageView>(platform::Rect(
        static_cast<double>(i % 4) * (w + 10) + 15, static_cast<double>(i / 4) * 60 + 20, w, 50));
    photo->setBackgroundColor(platform::Color::lightGray());
    photo->setContentMode(platform::ContentMode::ScaleAspectFill);
    photo->setClipsToBounds(true);
    photo->setImageWithURL(Tools::UTF8EncodedString(platform::jsonText(endPicAry_[i], "PicUrl")));
    // The tag is how the tap handler recovers this photo's index.
    photo->setTag(kFirstPhotoTag + static_cast<int>(i));
    photo->setUserInteractionEnabled(true);
    auto tap = std::make_shared<platform::TapGestureRecognizer>(
        [weakSelf](platform::TapGestureRecognizer& recognizer) {
          if (auto self = weakSelf.lock()) self->handleSingleFingerTapEventShowImg(recognizer);
        });
    tap->setNumberOfTapsRequired(1);
    tap->setNumberOfTouchesRequired(1);
    photo->addGestureRecognizer(tap);
    view()->addSubview(photo);
  }
}

void ActivityEndVC::handleSingleFingerTapEventShowImg(platform::TapGestureRecognizer& recognizer) {
  if (!recognizer.view()) return;
  auto pager = platform::make<ActivityEndShowVC>();
  pager->setEndPicAry(endPicAry_);
  // Subtracting kFirstPhotoTag turns the tag set in viewDidLoad back into the photo's position in
  // endPicAry_.
  pager->setSelect_img_index(recognizer.view()->tag() - kFirstPhotoTag);
  if (auto* nav = navigationController()) nav->pushViewController(pager, true);
}

}  // namespace varsk
