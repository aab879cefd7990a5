#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

namespace varsk {

class HeroViewDelegate {
 public:
  virtual ~HeroViewDelegate() = default;
  // The player tapped a hero's picture: its record as the list gave it.
  virtual void imgTapWithDic(const platform::Json& /*hero*/) {}
};

// One camp page of the hero list: the camp's heroes as a grid of pictures with names, in three
// type blocks under their title pictures, in a vertical scroll view.
class HeroView : public platform::View {
 public:
  // Tags of the hero pictures: the hero's id plus this.
  static constexpr int kPictureTagBase = 5500;

  // Builds the whole page from the camp's hero records (`dataAry`, an array).
  HeroView(const platform::Rect& frame, platform::Json dataAry);

  // Height of one type block of these records (rows of four under a 30-point title).
  float calculationViewHeightWithAry(const platform::Json& ary) const;
  void imgClickTap(platform::TapGestureRecognizer& recognizer);

  const platform::Json& countryAry() const { return countryAry_; }
  const platform::Json& firstAry() const { return firstAry_; }
  const platform::Json& secondAry() const { return secondAry_; }
  const platform::Json& thirdAry() const { return thirdAry_; }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
  std::shared_ptr<HeroViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HeroViewDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  void countrySubViewWithAry(const platform::Json& ary, const std::string& imgStr,
                             const platform::Rect& rect);

  platform::Json countryAry_;
  platform::Json firstAry_ = platform::Json::array();
  platform::Json secondAry_ = platform::Json::array();
  platform::Json thirdAry_ = platform::Json::array();
  std::shared_ptr<platform::ScrollView> scrollView_;
  std::weak_ptr<HeroViewDelegate> delegate_;
};

}  // namespace varsk
