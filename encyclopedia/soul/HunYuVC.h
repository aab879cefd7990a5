#pragma once

#include <cstdint>
#include <memory>

#include "app/kit/BaseNavigationViewController.h"
#include "app/widgets/HomeView_NavigationTop.h"
#include "encyclopedia/soul/CaiLiao_vc.h"
#include "encyclopedia/soul/HunYu_vc.h"
#include "platform/foundation/JsonFwd.h"

namespace varsk {

// The soul-item and material screen. On opening it brings the local copy of the soul items and
// materials up to date with one versioned exchange ("hqitems"), then shows the soul-item page;
// the title switch changes to the material page and back with a cross-dissolve. "Q&A" opens the
// soul-item questions.
class HunYuVC : public BaseNavigationViewController, public HomeView_NavigationTopDelegate {
 public:
  static constexpr const char* kFailedText = "请求失败，请稍后重试!";
  static constexpr double kTransitionSeconds = 1.0;
  // Accessibility ids of the title switch's halves.
  static constexpr const char* kSoulItemsId = "soulItems";
  static constexpr const char* kMaterialsId = "materials";

  void viewDidLoad() override;

  void createTopView();
  void queryData();
  void createSubVCs();
  // 0 the soul-item page, 1 the material page.
  void navTopSelectActionWithNum(std::int32_t num) override;
  void replaceController(const std::shared_ptr<platform::ViewController>& oldController,
                         const std::shared_ptr<platform::ViewController>& newController);
  void rightBtnAction(platform::BarButtonItem& sender) override;

  const std::shared_ptr<platform::ViewController>& currentVC() const { return currentVC_; }
  void setCurrentVC(std::shared_ptr<platform::ViewController> page) {
    currentVC_ = std::move(page);
  }
  const std::shared_ptr<HunYu_vc>& firstVC() const { return firstVC_; }
  void setFirstVC(std::shared_ptr<HunYu_vc> page) { firstVC_ = std::move(page); }
  const std::shared_ptr<CaiLiao_vc>& secondVC() const { return secondVC_; }
  void setSecondVC(std::shared_ptr<CaiLiao_vc> page) { secondVC_ = std::move(page); }

 private:
  void exchangeAnswered(const platform::Json& content, bool ok);
  void exchangeFailed();
  void transitionEnded(const std::shared_ptr<platform::ViewController>& shown, bool finished);

  std::shared_ptr<HunYu_vc> firstVC_;
  std::shared_ptr<CaiLiao_vc> secondVC_;
  std::shared_ptr<platform::ViewController> currentVC_;
};

}  // namespace varsk
