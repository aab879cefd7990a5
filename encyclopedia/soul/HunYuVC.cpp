/*
 * Runs the soul-item and material screen. viewDidLoad builds the title switch and starts the
 * exchange request. A good answer stores the reply in the local database and then creates the two
 * pages. Only after that can the switch change pages, through a cross-dissolve whose end updates
 * currentVC_. A failed or refused answer shows a message and creates no pages.
 */
#include "encyclopedia/soul/HunYuVC.h"

#include "app/database/FMDBTool.h"
#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/kit/Skin.h"
#include "app/service/AFNetWorkTool.h"
#include "app/settings/QandAVC.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

void HunYuVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  view()->setBackgroundColor(Skin::background());
  setLeftBtnWithImgName("back.png");
  setRightBtnWithTitle("Q&A");
  createTopView();
  queryData();
}

void HunYuVC::createTopView() {
  // The switch is 192 by 30 points. This screen is its delegate, so a tap arrives in
  // navTopSelectActionWithNum.
  auto top = platform::make<HomeView_NavigationTop>(platform::Rect(0, 0, 192, 30),
                                                    "TopBtn_left3.png", "TopBtn_right3.png", 0);
  top->setBackgroundColor(Skin::bar());
  top->setDelegate(sharedAs<HunYuVC>());
  // The halves show no title: ids let the console and accessibility name them.
  for (const auto& view : top->subviews())
    if (auto half = std::dynamic_pointer_cast<platform::Button>(view))
      half->setAccessibilityIdentifier(half->frame().x() == 0 ? kSoulItemsId : kMaterialsId);
  navigationItem()->setTitleView(top);
}

void HunYuVC::queryData() {
  trackEvent("event_hunyuAndCaiLiao", "魂玉和材料查询");
  auto self = sharedAs<HunYuVC>();
  // Both callbacks hold the screen strongly, so it stays alive until the request answers.
  AFNetWorkTool::sharedClient().hunyuAndCaiLiaoQueryWithSuccess(
      [self](const platform::Json& content, bool ok) { self->exchangeAnswered(content, ok); },
      [self](const std::string&) { self->exchangeFailed(); }, true);
}

void HunYuVC::exchangeAnswered(const platform::Json& content, bool ok) {
  // A reply marked not ok is handled like a transport failure: a message, and no pages.
  if (!ok) {
    exchangeFailed();
    return;
  }
  trackEvent("event_hunyuAndCaiLiaoSuccess", "魂玉和材料查询成功");
  // Without versions the reply changes nothing, whatever lists it carries.
  if (content.is_object() && content.contains("vers")) {
    trackEvent("event_hunyuAndCaiLiaoUpdate", "魂玉和材料更新成功");
    // A failed store is only logged. The pages are still made, and they read whatever the database
    // already kept.
    if (!FMDBTool::instance().storeHunYuExchange(content))
      platform::log("HunYuVC: the exchange was not stored; the pages show the lists kept before");
  }
  createSubVCs();
}

void HunYuVC::exchangeFailed() { ToolForCoding::showHUD(kFailedText, *view()); }

void HunYuVC::createSubVCs() {
  // A second successful answer finds the pages already made and adds nothing.
  if (firstVC_) return;
  firstVC_ = platform::make<HunYu_vc>();
  addChildViewController(firstVC_);
  secondVC_ = platform::make<CaiLiao_vc>();
  addChildViewController(secondVC_);
  auto container = platform::make<platform::View>(
      platform::Rect(0, 0, platform::Device::screenWidth(), platform::Device::screenHeight() - 64));
  view()->addSubview(container);
  // Only the soul-item page's view goes into the container here; the material page is made but not
  // shown.
  container->addSubview(firstVC_->view());
  currentVC_ = firstVC_;
}

void HunYuVC::navTopSelectActionWithNum(std::int32_t num) {
  // Other numbers do nothing, and so does a tap on the page already shown.
  if (num == 0 && currentVC_ != firstVC_) replaceController(currentVC_, firstVC_);
  if (num == 1 && currentVC_ != secondVC_) replaceController(currentVC_, secondVC_);
}

void HunYuVC::replaceController(const std::shared_ptr<platform::ViewController>& oldController,
                                const std::shared_ptr<platform::ViewController>& newController) {
  // While the request is pending or after it failed, both pages are null, so the switch does
  // nothing.
  if (!oldController || !newController) return;
  // The page on screen changes only when the dissolve ends: a tap back meanwhile is ignored.
  transitionFromViewController(
      oldController, newController, kTransitionSeconds, platform::kAnimationTransitionCrossDissolve,
      nullptr, platform::weakCall(sharedAs<HunYuVC>(), &HunYuVC::transitionEnded, newController));
}

void HunYuVC::transitionEnded(const std::shared_ptr<platform::ViewController>& shown,
                              bool finished) {
  // An interrupted dissolve leaves currentVC_ on the old page.
  if (finished) currentVC_ = shown;
}

void HunYuVC::rightBtnAction(platform::BarButtonItem&) {
  pushPage(*this, platform::make<QandAVC>());
}

}  // namespace varsk
