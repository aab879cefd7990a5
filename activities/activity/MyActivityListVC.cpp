/*
 * The joined-activities page: viewDidLoad adds the hidden empty view after the base page is built,
 * and each appearance asks for page 1 again. After every accepted reply, listDidChange switches
 * between the table and the empty view.
 */
#include "activities/activity/MyActivityListVC.h"

#include "activities/activity/ActivityListVC.h"
#include "app/kit/Navigation.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/WeakCall.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"

namespace varsk {

namespace {

constexpr double kEmptyWidth = 160;
constexpr double kEmptyHeight = 100;
constexpr double kFontSize = 17;

}  // namespace

void MyActivityListVC::viewDidLoad() {
  ActivityStatusListVC::viewDidLoad();
  gotoLookActovity();
}

void MyActivityListVC::viewWillAppear(bool animated) {
  ActivityStatusListVC::viewWillAppear(animated);
  // Runs on every appearance, including the first one right after viewDidLoad.
  refreshFromHeader();
}

void MyActivityListVC::requestPage(int page, int as, AFNetWorkTool::SuccessBlock success,
                                   AFNetWorkTool::FailureBlock failure) {
  // Asks for joined activities only, filtered by as and paged by kPageSize, which is 10.
  AFNetWorkTool::sharedClient().joinActivityWithStatus(as, page, kPageSize, std::move(success),
                                                       std::move(failure), true);
}

void MyActivityListVC::listDidChange() {
  if (!dataAry().empty()) {
    middleView_->setHidden(true);
    tableView()->setHidden(false);
  } else if (as() == 0) {
    middleView_->setHidden(false);
    tableView()->setHidden(true);
  }
}

void MyActivityListVC::gotoLookActovity() {
  const double width = platform::Device::screenWidth();
  const double height = platform::Device::screenHeight() -
                        platform::NavigationBar::kStatusBarHeight -
                        platform::NavigationBar::kHeight;
  // The view is 160 by 100 and centered across. Its bottom edge sits at the middle of the space
  // under the bars: when that space is 600 tall, it spans y 200 to 300.
  middleView_ = platform::make<platform::View>(platform::Rect(
      width / 2 - kEmptyWidth / 2, height / 2 - kEmptyHeight, kEmptyWidth, kEmptyHeight));
  middleView_->setHidden(true);
  view()->addSubview(middleView_);

  auto label = platform::make<platform::Label>(platform::Rect(0, 0, kEmptyWidth, 50));
  ToolForCoding::initWihtLabel(*label, platform::Color::darkGray(), kFontSize, 1,
                               platform::TextAlignment::Center);
  label->setFont(platform::Font::boldSystem(kFontSize));
  label->setText(kNothingJoinedText);
  middleView_->addSubview(label);

  auto button = platform::make<platform::Button>(platform::Rect(0, 50, kEmptyWidth, 50));
  button->setBackgroundColor(platform::Color::whiteColor());
  button->layer().setBorderWidth(1);
  button->layer().setBorderColor(platform::Color::lightGray());
  button->setClipsToBounds(true);
  button->setTitle(std::string(kLookButtonTitle));
  button->setTitleColor(platform::Color::darkGray());
  button->titleLabel()->setFont(platform::Font::boldSystem(kFontSize));
  button->setShowsTouchWhenHighlighted(true);
  button->addTarget(
      platform::kControlEventTouchUpInside,
      platform::weakCall(sharedAs<MyActivityListVC>(), &MyActivityListVC::gotoLookActAction));
  middleView_->addSubview(button);
}

// Opens ActivityListVC on this page's navigation stack.
void MyActivityListVC::gotoLookActAction() { pushPage(*this, platform::make<ActivityListVC>()); }

}  // namespace varsk
