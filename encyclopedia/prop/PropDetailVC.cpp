/*
 * Shows one item's detail. viewDidLoad sets the back and home buttons and requests the detail for
 * itemId_, so the id must be set before the view loads. A successful answer titles the page with
 * the item name and adds a PropDetail_view. Icon taps in that view come back as
 * propImgTapWithItemId, which pushes another page for that id.
 */
#include "encyclopedia/prop/PropDetailVC.h"

#include <string>

#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace varsk {

namespace {

using platform::Json;

constexpr const char* kBackImage = "back.png";
constexpr const char* kDetailEvent = "event_PropDetail";
constexpr const char* kDetailLabel = "道具详情";
constexpr const char* kDetailSuccessEvent = "event_PropDetailSuccess";
constexpr const char* kDetailSuccessLabel = "道具详情成功";
constexpr const char* kHomeEvent = "event_PropDetailHome";
constexpr const char* kHomeLabel = "道具详情返回小房子";
constexpr const char* kRequestFailedText = "请求失败，请稍后重试!";

}  // namespace

void PropDetailVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setEdgesForExtendedLayout(platform::kRectEdgeNone);
  setLeftBtnWithImgName(kBackImage);
  setRightBtnWithImgName(kHomeImage);
  getPropDetailFromServer();
}

void PropDetailVC::getPropDetailFromServer() {
  trackEvent(kDetailEvent, kDetailLabel);
  auto self = sharedAs<PropDetailVC>();
  AFNetWorkTool::sharedClient().getToolDetailWithItemid(
      itemId_, [self](const Json& content, bool ok) { self->detailArrived(content, ok); },
      [self](const std::string&) { ToolForCoding::showHUD(kRequestFailedText, *self->view()); },
      true);
}

void PropDetailVC::detailArrived(const Json& content, bool ok) {
  // A failed answer shows kFailedText and a failed request the retry text; neither builds the
  // view.
  if (!ok) {
    ToolForCoding::showHUD(kFailedText, *view());
    return;
  }
  trackEvent(kDetailSuccessEvent, kDetailSuccessLabel);
  // A non-object answer becomes an empty one, so the title is blank and the view shows empty
  // fields.
  const Json dic = content.is_object() ? content : Json::object();
  navigationItem()->setTitle(platform::jsonText(dic.value("iteminfo", Json::object()), "iName"));
  detailView_ = platform::make<PropDetail_view>(
      platform::Rect(0, 0, 320, platform::Device::screenHeight() - 64), dic);
  detailView_->setDelegate(sharedAs<PropDetailVC>());
  view()->addSubview(detailView_);
}

void PropDetailVC::rightBtnAction(platform::BarButtonItem&) {
  trackEvent(kHomeEvent, kHomeLabel);
  // Without a navigation controller the home button only logs the event.
  if (auto* navigation = navigationController()) navigation->popToRootViewController(true);
}

void PropDetailVC::propImgTapWithItemId(std::int32_t itemId) {
  auto next = platform::make<PropDetailVC>();
  next->setItemId(itemId);
  next->setIsFirst(1);
  pushPage(*this, next);
}

}  // namespace varsk
