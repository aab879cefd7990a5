#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/kit/BaseNavigationViewController.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ScrollView.h"

namespace varsk {

// One material: the header, its description and, when it has one, where it comes from. Both
// texts are lines of the small JSON object the material's `explain` holds.
class CaiLiaoDetailVC : public BaseNavigationViewController {
 public:
  // Keys of the `explain` object: the description lines (one space) and the source lines.
  static constexpr const char* kDescriptionKey = " ";
  static constexpr const char* kSourceKey = "来源";

  void viewDidLoad() override;

  void createTopView();
  void createMiddleView();
  void createBottomViewWithHeight(float top);
  float calculationViewHeightWithStr(const std::string& text);
  void rightBtnAction(platform::BarButtonItem& sender) override;

  const platform::Json& tmpDic() const { return tmpDic_; }
  void setTmpDic(platform::Json record) { tmpDic_ = std::move(record); }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
  void setScrollView(std::shared_ptr<platform::ScrollView> view) { scrollView_ = std::move(view); }
  const std::vector<std::string>& showAry1() const { return showAry1_; }
  void setShowAry1(std::vector<std::string> lines) { showAry1_ = std::move(lines); }
  const std::vector<std::string>& showAry2() const { return showAry2_; }
  void setShowAry2(std::vector<std::string> lines) { showAry2_ = std::move(lines); }

 private:
  platform::Json tmpDic_ = platform::Json::object();
  std::shared_ptr<platform::ScrollView> scrollView_;
  std::vector<std::string> showAry1_, showAry2_;
};

}  // namespace varsk
