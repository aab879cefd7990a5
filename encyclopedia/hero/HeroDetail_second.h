#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "encyclopedia/hero/HeroDetailPage.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace varsk {

class HeroDetail_secondDelegate {
 public:
  virtual ~HeroDetail_secondDelegate() = default;
  // The player tapped the picture of a recommended item.
  virtual void propRecommendTap(std::int32_t /*itemId*/) {}
};

// Page "基本攻略" of the hero detail: portrait, the recommended items (their pictures open the
// item), and the strategy text.
class HeroDetail_second : public HeroDetailPage {
 public:
  // Tags of the item pictures: the item's id plus this.
  static constexpr int kItemTagBase = 8500;

  HeroDetail_second(const platform::Rect& frame, platform::Json dataDic);

  // The text's height plus 10.
  float calculationViewHeightWithStr(const std::string& text) const;
  void propRecommendClickTap(platform::TapGestureRecognizer& recognizer);
  // The strategy section from `y` down.
  void createBottomViewWithY(float y);

  std::shared_ptr<HeroDetail_secondDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HeroDetail_secondDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 private:
  float addRecommendedItems();

  std::weak_ptr<HeroDetail_secondDelegate> delegate_;
};

}  // namespace varsk
