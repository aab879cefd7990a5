/*
 * Builds a horizontally paging photo viewer: viewDidLoad places one image view per picture entry
 * side by side in a scroll view, each the size of the area below the bars, then scrolls to the
 * page chosen by the caller. The picture list and the index are read only here, so both must be
 * set before the view loads.
 */
#include "activities/activity/ActivityEndShowVC.h"

#include "app/toolbox/Tools.h"
#include "platform/foundation/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"

namespace varsk {

void ActivityEndShowVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName("back.png");
  const double width = platform::Device::screenWidth();
  const double height = platform::Device::screenHeight() -
                        platform::NavigationBar::kStatusBarHeight - platform::NavigationBar::kHeight;
  // A list that is not a JSON array counts as empty, which gives no pages and a content width of
  // zero.
  const std::size_t count = endPicAry_.is_array() ? endPicAry_.size() : 0;
  scrollView_ = platform::make<platform::ScrollView>(platform::Rect(0, 0, width, height));
  scrollView_->setBackgroundColor(platform::Color::clear());
  scrollView_->setScrollEnabled(true);
  scrollView_->setPagingEnabled(true);
  scrollView_->setBounces(false);
  scrollView_->setClipsToBounds(true);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(true);
  scrollView_->setContentSize({static_cast<double>(count) * width, height});
  view()->addSubview(scrollView_);
  for (std::size_t i = 0; i < count; ++i) {
    auto photo = platform::make<platform::ImageView>(
        platform::Rect(static_cast<double>(i) * width, 0, width, height));
    photo->setBackgroundColor(platform::Color::lightGray());
    photo->setContentMode(platform::ContentMode::ScaleAspectFit);
    photo->setClipsToBounds(true);
    photo->setImageWithURL(Tools::UTF8EncodedString(platform::jsonText(endPicAry_[i], "PicUrl")));
    scrollView_->addSubview(photo);
  }
  // The offset is the index times the page width: index 2 on a 375-wide screen starts at x 750. It
  // is set without animation, so the pager opens already on that page.
  scrollView_->setContentOffset({static_cast<double>(select_img_index_) * width, 0}, false);
}

}  // namespace varsk
