#pragma once

#include <cstdint>
#include <memory>

#include "app/kit/BaseNavigationViewController.h"
#include "encyclopedia/prop/PropDetail_view.h"
#include "platform/foundation/JsonFwd.h"

namespace varsk {

// One item of the game, fetched with "iteminfo" each time the page opens: header, description
// and the two combination lists. A tapped icon opens the same page for that item on top; the
// home button returns to the root of the stack.
class PropDetailVC : public BaseNavigationViewController, public PropDetailViewDelegate {
 public:
  static constexpr const char* kFailedText = "获取道具详情失败";
  static constexpr const char* kHomeImage = "backToRoot2.png";

  void viewDidLoad() override;
  void getPropDetailFromServer();
  void rightBtnAction(platform::BarButtonItem& sender) override;
  void propImgTapWithItemId(std::int32_t itemId) override;

  std::int32_t itemId() const { return itemId_; }
  void setItemId(std::int32_t itemId) { itemId_ = itemId; }
  // 1 when opened from another item's detail page; nothing reads it.
  std::int32_t isFirst() const { return isFirst_; }
  void setIsFirst(std::int32_t isFirst) { isFirst_ = isFirst; }
  const std::shared_ptr<PropDetail_view>& detailView() const { return detailView_; }

 private:
  void detailArrived(const platform::Json& content, bool ok);

  std::int32_t itemId_ = 0;
  std::int32_t isFirst_ = 0;
  std::shared_ptr<PropDetail_view> detailView_;
};

}  // namespace varsk
