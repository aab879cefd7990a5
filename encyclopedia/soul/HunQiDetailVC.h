#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/Control.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace varsk {

// One soul item of the local database: the header, the base attributes with the random ones
// the quality allows, the strengthening attributes of items that have them, and the legend of
// the row icons. A random-attribute row opens the table of values it can take.
class HunQiDetailVC : public BaseNavigationViewController {
 public:
  // Eight slots: one per kind of attribute row that shows (kinds 1, 2, 2, 4, 5, 6, 7, 8).
  static constexpr int kSlotCount = 8;
  static constexpr const char* kRandomText = "随机属性（可点击查看）";

  void viewDidLoad() override;

  void createTopView();
  void createMiddleView();
  void createBottomView(float top);
  void showViewCreateSubViews();
  void handleSingleFingerTapEvent(platform::TapGestureRecognizer& gesture);
  void bt1Action(platform::Control& sender);
  void bt2Action(platform::Control& sender);
  float calculationViewHeightWithStr(const std::string& text) const;
  void rightBtnAction(platform::BarButtonItem& sender) override;

  const platform::Json& tmpDic() const { return tmpDic_; }
  void setTmpDic(platform::Json record) { tmpDic_ = std::move(record); }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
  void setScrollView(std::shared_ptr<platform::ScrollView> view) { scrollView_ = std::move(view); }
  const platform::Json& dataAry() const { return dataAry_; }
  void setDataAry(platform::Json rows) { dataAry_ = std::move(rows); }
  const std::vector<std::string>& hasTypeAry() const { return hasTypeAry_; }
  void setHasTypeAry(std::vector<std::string> flags) { hasTypeAry_ = std::move(flags); }
  const std::vector<std::string>& valueTypeAry() const { return valueTypeAry_; }
  void setValueTypeAry(std::vector<std::string> texts) { valueTypeAry_ = std::move(texts); }
  bool hasType5() const { return hasType5_; }
  void setHasType5(bool has) { hasType5_ = has; }
  const std::shared_ptr<platform::View>& showView() const { return showView_; }
  void setShowView(std::shared_ptr<platform::View> view) { showView_ = std::move(view); }

 private:
  void fillSlots();
  bool slotShown(int slot) const;
  std::shared_ptr<platform::TapGestureRecognizer> legendTap();
  // The random-attribute table of this item's kind-2 rows.
  void openRandomTable();

  platform::Json tmpDic_ = platform::Json::object();
  std::shared_ptr<platform::ScrollView> scrollView_;
  platform::Json dataAry_ = platform::Json::array();
  std::vector<std::string> hasTypeAry_;
  std::vector<std::string> valueTypeAry_;
  bool hasType5_ = false;
  std::shared_ptr<platform::View> showView_;
};

}  // namespace varsk
