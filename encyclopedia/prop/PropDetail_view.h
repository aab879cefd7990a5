#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"

namespace varsk {

class PropDetailViewDelegate {
 public:
  virtual ~PropDetailViewDelegate() = default;
  // The player tapped the icon of this item in a combination list.
  virtual void propImgTapWithItemId(std::int32_t itemId) = 0;
};

// The content of an item's detail page, built once from the "iteminfo" reply: the header with
// picture, name, type and prices, the description, and the two combination lists, all on one
// scroll view that grows to their height when they do not fit.
class PropDetail_view : public platform::View {
 public:
  // Icon tags: the item id plus this base.
  static constexpr int kItemTagBase = 7500;
  static constexpr double kHeaderHeight = 106;

  PropDetail_view(const platform::Rect& frame, platform::Json dataDic);

  void skillImgClickTap(platform::TapGestureRecognizer& recognizer);
  // The height of the description: the text in the system font of 14 over the width less 40,
  // plus 10, never below 30.
  float calculationViewHeightWithStr(const std::string& text) const;
  // The width of the name in the system font of 17 on one line.
  float calculationViewWidthWithStr(const std::string& text) const;

  const platform::Json& dataDic() const { return dataDic_; }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
  std::shared_ptr<PropDetailViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<PropDetailViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

 private:
  void createTopView();
  void createMiddleView();
  void createBottomViewWithY(float y);
  // One list's icons with their names, the first row at `top` within `section`.
  void addIcons(platform::View& section, const platform::Json& items, double top);
  // The content grows to `height` when the view is shorter.
  void growTo(double height);

  platform::Json dataDic_;
  std::shared_ptr<platform::ScrollView> scrollView_;
  std::weak_ptr<PropDetailViewDelegate> delegate_;
};

}  // namespace varsk
