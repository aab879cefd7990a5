#pragma once

#include <cstdint>
#include <memory>

#include "app/kit/BaseNavigationViewController.h"
#include "encyclopedia/skin/CardsView.h"
#include "platform/foundation/Json.h"
#include "platform/graphics/Image.h"
#include "platform/services/share/ShareRequest.h"
#include "platform/ui/Transform.h"

namespace varsk {

// One hero's skins as a card deck, opened by the my-skins page with the hero's row and the
// index of the tapped skin. Cards of skins not owned have a grey frame and no badge.
class SkinDetailVC : public BaseNavigationViewController,
                     public CardsViewDataSource,
                     public CardsViewDelegate {
 public:
  static constexpr const char* kShareImage = "nav_share.png";
  static constexpr const char* kCardFrame = "skinHaveBox.png";
  static constexpr const char* kOwnedBadge = "skin_have";
  static constexpr const char* kPlaceholder = "default_skin@3x";

  // The turned neighbours: perspective +0.002 (next cards) or -0.002 (the previous one),
  // rotated by pi / 3.5 about the vertical axis.
  static platform::Transform3D turnedTransform(double perspective);

  void viewDidLoad() override;
  void leftBtnAction(platform::BarButtonItem& sender) override;
  void rightBtnAction(platform::BarButtonItem& sender) override;

  std::int32_t numberOfCards() override;
  std::shared_ptr<platform::View> cardView(std::shared_ptr<platform::View> view,
                                           std::int32_t index) override;
  void updateCard(platform::View& card, float progress, std::int32_t direction) override;

  // The whole page below the navigation bar.
  platform::ImagePtr captureSelfView();
  platform::ImagePtr getSubImage(const platform::Image& image, const platform::Rect& pixelRect);
  void shareActionMethodWithImg(const platform::ImagePtr& img);
  platform::ImagePtr snapshot(const platform::View& view);
  // The share sheet's outcome; nothing is done with it.
  void didFinishGetUMSocialDataInViewController(const platform::ShareResponse& response);

  const platform::Json& dataDic() const { return dataDic_; }
  void setDataDic(platform::Json row) { dataDic_ = std::move(row); }
  std::int32_t num_skin() const { return num_skin_; }
  void setNum_skin(std::int32_t index) { num_skin_ = index; }
  const platform::Json& skinAry() const { return skinAry_; }
  const std::shared_ptr<CardsView>& cardScrollView() const { return cardScrollView_; }

 private:
  platform::Json dataDic_ = platform::Json::object();
  std::int32_t num_skin_ = 0;
  platform::Json skinAry_ = platform::Json::array();
  std::shared_ptr<CardsView> cardScrollView_;
};

}  // namespace varsk
