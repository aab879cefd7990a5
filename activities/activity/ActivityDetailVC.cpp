/*
 * Builds the detail page in viewDidLoad: it reads the activity record and status, lays out a
 * scroll view with a picture area and an info block, then asks the service for the player's own
 * sign-up, and that answer decides which bottom button appears, if any. A sign-up tap first needs
 * a bound mobile, otherwise it offers the binding page. A cancel tap goes through a confirm alert,
 * and both alerts come back through alertViewClickedButton by tag. A check-in runs the locator:
 * first the device position, then the venue coordinate, then a distance check and a per-device
 * local record before the service is asked. Service callbacks hold the page strongly, while taps
 * and the delayed check-in use weak calls.
 */
#include "activities/activity/ActivityDetailVC.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "account/security/AccountOperationVC_mob.h"
#include "activities/activity/ActivityAdminVC.h"
#include "activities/activity/ActivityRecords.h"
#include "app/database/FMDBTool.h"
#include "app/kit/Navigation.h"
#include "app/location/UserLocation.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "app/widgets/NewsView.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;

constexpr const char* kBackImage = "back.png";
constexpr const char* kHeadPlaceholder = "userHead.png";
constexpr const char* kRemarkHeading = "备        注：";
constexpr const char* kPrizeHeading = "活动奖品：";
constexpr const char* kHeadCountHeading = "报名人数：";
// What the login-information command is asked with from this page.
constexpr int kUserInfoKind = -1;
constexpr double kTopHeight = 200;
constexpr double kMiddleHeight = 329;
constexpr double kRowHeight = 25;
constexpr double kButtonHeight = 50;
const Color kRed = Color::rgb(250, 97, 99);

// Screen height less the status and navigation bars; the scroll view fills it and the bottom
// button covers its last 50 points.
double pageHeight() {
  return platform::Device::screenHeight() - platform::NavigationBar::kStatusBarHeight -
         platform::NavigationBar::kHeight;
}

// One-line, dark grey, left-aligned label added to parent; it is returned so callers can keep it
// (head count) or make it multi-line (remark).
std::shared_ptr<platform::Label> middleLabel(platform::View& parent, const Rect& frame,
                                             double fontSize, const std::string& text) {
  auto label = platform::make<platform::Label>(frame);
  ToolForCoding::initWihtLabel(*label, Color::darkGray(), fontSize, 1,
                               platform::TextAlignment::Left);
  label->setText(text);
  parent.addSubview(label);
  return label;
}

// 15-point icon at x 5; callers pass a y 5 below their row's top, which centres it in a 25-high
// row.
void middleIcon(platform::View& parent, double y, const char* picture) {
  auto icon = platform::make<platform::ImageView>(Rect(5, y, 15, 15));
  icon->setImage(platform::Image::named(picture));
  parent.addSubview(icon);
}

}  // namespace

void ActivityDetailVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  setLeftBtnWithImgName(kBackImage);
  view()->setBackgroundColor(Color::whiteColor());
  actInfo_ = ActivityRecords::info(dataDic_);
  // Until the sign-up state says otherwise, the button's tap means sign up.
  isCancelBaoMing_ = false;
  // The ribbon of the picture area shows the status, so it is read before the views are made.
  actStatus_ = platform::jsonInteger(actInfo_, "ActStatus").value_or(0);
  createScrollView();
  createTopViews();
  createMiddleView();
  // The answer goes to showSignUpState, which reads actStatus_ and adds the button over the views
  // built above.
  queryUserActInfoFromServer();
  // The bound-mobile flag starts from the stored base info, 0 when absent.
  const Json baseInfo = platform::UserDefaults::standard().dictionary(SessionRecords::kBaseInfo);
  isBindMobile_ = static_cast<int>(platform::jsonInteger(baseInfo, "IsBindMobile").value_or(0));
}

void ActivityDetailVC::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  // Coming back from the binding page, the account may have a mobile now.
  if (isBindMobile_ == 0) checkIsBindMobile();
}

void ActivityDetailVC::checkIsBindMobile() {
  // The strong capture keeps the page alive until the service answers.
  auto self = sharedAs<ActivityDetailVC>();
  AFNetWorkTool::sharedClient().getUserInfoSuccess(
      [self](const Json& content, bool ok) {
        // A failed or non-object answer, or one without baseInfo, leaves the flag at 0.
        const Json baseInfo =
            ok && content.is_object() ? content.value("baseInfo", Json()) : Json();
        self->isBindMobile_ =
            static_cast<int>(platform::jsonInteger(baseInfo, "IsBindMobile").value_or(0));
      },
      [self](const std::string&) { self->isBindMobile_ = 0; }, kUserInfoKind, false);
}

void ActivityDetailVC::createScrollView() {
  const double width = platform::Device::screenWidth();
  // The content height (504) is taller than the page, so the page scrolls; a long remark can raise
  // it in createMiddleView.
  scrollView_ = platform::make<platform::ScrollView>(Rect(0, 0, width, pageHeight()));
  scrollView_->setBackgroundColor(Color::clear());
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setScrollEnabled(true);
  scrollView_->setPagingEnabled(false);
  scrollView_->setClipsToBounds(true);
  scrollView_->setContentSize(platform::Size{width, kContentHeight});
  view()->addSubview(scrollView_);
}

void ActivityDetailVC::createTopViews() {
  const double w = platform::Device::screenWidth() - 20;
  topView_ = platform::make<platform::View>(Rect(10, 10, w, kTopHeight));
  topView_->setBackgroundColor(Color::whiteColor());
  topView_->setClipsToBounds(true);
  scrollView_->addSubview(topView_);

  topView_->addSubview(platform::make<NewsView>(Rect(0, 0, w, kTopHeight),
                                                ActivityRecords::list(dataDic_, "ActivePicList")));

  // Translucent black band behind the title, over the bottom 30 points of the picture area.
  auto shade = platform::make<platform::View>(Rect(0, kTopHeight - 30, w, 30));
  shade->setBackgroundColor(Color::white(0, 0.6));
  topView_->addSubview(shade);

  // The title runs 10 points past the right edge; the picture area clips it.
  auto title = platform::make<platform::Label>(Rect(10, kTopHeight - 30, w, 30));
  ToolForCoding::initWihtLabel(*title, Color::whiteColor(), 15, 1, platform::TextAlignment::Left);
  title->setFont(platform::Font::boldSystem(15));
  title->setText(platform::jsonText(actInfo_, "ActName"));
  topView_->addSubview(title);

  // A 25 × 70 slot, 10 points in from the right edge, for the status ribbon.
  auto holder = platform::make<platform::View>(Rect(w - 10 - 25, 0, 25, 70));
  holder->addSubview(createRightViewWithType(actStatus_));
  topView_->addSubview(holder);

  // 50-point head, 20 in from the right and 5 above the bottom; tapping it opens the creator's
  // space.
  auto head = platform::make<platform::ImageView>(Rect(w - 20 - 50, kTopHeight - 5 - 50, 50, 50));
  head->setBackgroundColor(Color::whiteColor());
  head->layer().setBorderWidth(3);
  head->layer().setBorderColor(Color::whiteColor());
  head->layer().setCornerRadius(25);
  head->setClipsToBounds(true);
  head->setUserInteractionEnabled(true);
  head->setImageWithURL(Tools::UTF8EncodedString(ActivityRecords::creatorPicture(actInfo_)),
                        platform::Image::named(kHeadPlaceholder));
  head->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
      platform::weakCall(sharedAs<ActivityDetailVC>(), &ActivityDetailVC::lookRegClickTap)));
  topView_->addSubview(head);
}

std::shared_ptr<platform::ImageView> ActivityDetailVC::createRightViewWithType(long long status) {
  return ActivityRecords::createRightViewWithType(status);
}

void ActivityDetailVC::createMiddleView() {
  const Rect top = topView_->frame();
  // The info block sits 5 points below the picture area, with the same x and width.
  auto middle = platform::make<platform::View>(
      Rect(top.minX(), top.minY() + top.size.height + 5, top.size.width, kMiddleHeight));
  scrollView_->addSubview(middle);

  middleIcon(*middle, 5, "activity_location.png");
  middleLabel(*middle, Rect(25, 0, 270, 25), 13, ActivityRecords::venueText(actInfo_));
  middleIcon(*middle, 30, "activity_tell.png");
  middleLabel(*middle, Rect(25, 25, 270, 25), 13,
              "(+86)" + platform::jsonText(actInfo_, "ContactPhone") + "   " +
                  platform::jsonText(actInfo_, "ContactUser"));
  middleIcon(*middle, 55, "activity_time.png");
  middleLabel(*middle, Rect(25, 50, 270, 25), 13,
              timeStrTran(platform::jsonText(actInfo_, "StartTime")) + " ~ " +
                  timeStrTran(platform::jsonText(actInfo_, "EndTime")));
  // Rows are 25 high at y 0, 25 and 50; this divider is at 80, and the 14-point rows start at 90.
  auto line = platform::make<platform::View>(Rect(0, 80, 300, 0.5));
  line->setBackgroundColor(Color::lightGray());
  middle->addSubview(line);

  middleLabel(*middle, Rect(5, 90, 290, 25), 14,
              "活动形式：" + ActivityRecords::typeText(actInfo_));
  headCountLabel_ = middleLabel(*middle, Rect(5, 115, 290, 25), 14,
                                kHeadCountHeading + ActivityRecords::headCountText(actInfo_));

  const Json prizes = ActivityRecords::list(dataDic_, "ActiveAwardList");
  if (!prizes.empty()) middleLabel(*middle, Rect(5, 140, 290, 25), 14, kPrizeHeading);
  // The heading shows once at y 140; prize i goes at x 75, y 140 + 25·i, so the third prize is at
  // 190.
  for (std::size_t i = 0; i < prizes.size(); ++i)
    middleLabel(*middle, Rect(75, 140 + kRowHeight * static_cast<double>(i), 225, 25), 14,
                ActivityRecords::prizeText(prizes[i]));

  const auto remark = ActivityRecords::remark(actInfo_);
  if (!remark) return;
  // With 2 prizes the remark starts at 140 + 50 = 190; with none it takes the 140 row.
  const double y = 140 + kRowHeight * static_cast<double>(prizes.size());
  middleLabel(*middle, Rect(5, y, 290, 25), 14, kRemarkHeading);
  const double h = calculationViewHeightWithStr(*remark);
  auto text = middleLabel(*middle, Rect(75, y, 225, h), 14, *remark);
  text->setNumberOfLines(0);
  // Only a remark taller than 50 grows the content, by h − 50: h 90 gives 504 + 40 = 544.
  if (h > 50)
    scrollView_->setContentSize(
        platform::Size{platform::Device::screenWidth(), h + kContentHeight - 50});
}

double ActivityDetailVC::calculationViewHeightWithStr(const std::string& text) {
  // Measured at the label's 225-point width; a measured 40 gives 50, so no growth, while 60 gives
  // 70 and content 524.
  const double height = platform::measureText(text, platform::Font::system(14), 225).height;
  return height < kRowHeight ? kRowHeight : height + 10;
}

std::string ActivityDetailVC::timeStrTran(const std::string& dateText) {
  return ActivityRecords::detailDate(dateText);
}

void ActivityDetailVC::createBottomViewWithType(int type) {
  // The old button is removed so that repeated calls do not stack buttons.
  if (bottomBtn_) bottomBtn_->removeFromSuperview();
  const double width = platform::Device::screenWidth();
  bottomBtn_ =
      platform::make<platform::Button>(Rect(0, pageHeight() - kButtonHeight, width, kButtonHeight));
  bottomBtn_->titleLabel()->setFont(platform::Font::boldSystem(17));
  bottomBtn_->setTitleColor(Color::whiteColor());
  bottomBtn_->setBackgroundColor(kRed);
  bottomBtn_->setShowsTouchWhenHighlighted(true);
  auto self = sharedAs<ActivityDetailVC>();
  // Only kCheckInButton gets the check-in action; any other type gets the sign-up/cancel action.
  if (type == kCheckInButton) {
    bottomBtn_->setTitle(std::string(kCheckInTitle));
    bottomBtn_->addTarget(platform::kControlEventTouchUpInside,
                          platform::weakCall(self, &ActivityDetailVC::qiandaoClickAction));
  } else {
    bottomBtn_->setTitle(std::string(kSignUpTitle));
    bottomBtn_->addTarget(platform::kControlEventTouchUpInside,
                          platform::weakCall(self, &ActivityDetailVC::checkClickAction));
  }
  view()->addSubview(bottomBtn_);
}

void ActivityDetailVC::makeButtonDone(const char* title) {
  // Does nothing before the sign-up state has made a button.
  if (!bottomBtn_) return;
  bottomBtn_->setBackgroundColor(Color::lightGray());
  bottomBtn_->setTitle(std::string(title));
  bottomBtn_->setEnabled(false);
  bottomBtn_->setUserInteractionEnabled(false);
}

void ActivityDetailVC::showToast(const std::string& text) { ToolForCoding::showHUD(text, *view()); }

void ActivityDetailVC::queryUserActInfoFromServer() {
  auto self = sharedAs<ActivityDetailVC>();
  AFNetWorkTool::sharedClient().queryActivityInfoWithActid(
      static_cast<int>(ActivityRecords::actId(dataDic_)),
      [self](const Json& content, bool ok) { self->showSignUpState(content, ok); },
      [self](const std::string&) { self->showToast(kRequestFailedText); }, true);
}

void ActivityDetailVC::showSignUpState(const Json& content, bool ok) {
  if (!ok) {
    showToast(kRequestFailedText);
    return;
  }
  if (ActivityRecords::responseCode(content) != 0) {
    showToast(ActivityRecords::responseMessage(content));
    return;
  }
  const bool signedUp = ActivityRecords::responseData(content).is_object();
  // Sign-up and cancel are offered only while sign-up is open or the activity is formed.
  const bool open =
      actStatus_ == ActivityRecords::kSignUpOpen || actStatus_ == ActivityRecords::kFormed;
  if (!signedUp) {
    bool late = false;
    // An activity under way still takes sign-ups for up to 28799 whole seconds after its start:
    // started 3600 s ago → 3600 ≤ 28799 → sign-up button.
    if (actStatus_ == ActivityRecords::kUnderWay) {
      const double start = ActivityRecords::seconds(platform::jsonText(actInfo_, "StartTime"));
      // Whole seconds, cut toward zero: a start still to come counts as open.
      const auto running =
          static_cast<long long>(std::trunc(platform::RunLoop::main().now() - start));
      late = running <= kLateSignUpSeconds;
    }
    // Any other status with no sign-up leaves the page without a button.
    if (open || late) createBottomViewWithType(kSignUpButton);
    return;
  }
  // Signed up while open: the same button, retitled, now opens the cancel confirmation.
  if (open) {
    createBottomViewWithType(kSignUpButton);
    isCancelBaoMing_ = true;
    bottomBtn_->setTitle(std::string(kCancelTitle));
  } else if (actStatus_ == ActivityRecords::kUnderWay) {
    createBottomViewWithType(kCheckInButton);
    const Json& signUp = ActivityRecords::responseData(content);
    if (platform::jsonInteger(signUp, "SignIn").value_or(0) != 0) makeButtonDone(kCheckedInTitle);
  }
}

void ActivityDetailVC::checkClickAction() {
  // Cancel mode wins; otherwise a bound mobile signs up directly, and an unbound one gets the
  // binding offer.
  if (isCancelBaoMing_) {
    auto alert = std::make_shared<platform::AlertView>(kAlertTitle, kCancelMessage,
                                                       sharedAs<ActivityDetailVC>(), "取消",
                                                       std::vector<std::string>{"确定"});
    alert->setTag(kCancelAlertTag);
    alert->show();
  } else if (isBindMobile_ != 0) {
    baomingFromServer();
  } else {
    checkBangdingMob();
  }
}

void ActivityDetailVC::checkBangdingMob() {
  auto alert =
      std::make_shared<platform::AlertView>(kAlertTitle, kBindMessage, sharedAs<ActivityDetailVC>(),
                                            "取消", std::vector<std::string>{"现在就去"});
  alert->setTag(kBindAlertTag);
  alert->show();
}

void ActivityDetailVC::alertViewClickedButton(platform::AlertView& alert, int index) {
  // Index 1 is the one button listed after "取消", so a cancelled alert does nothing.
  if (index != 1) return;
  if (alert.tag() == kBindAlertTag) {
    auto binding = platform::make<AccountOperationVC_mob>();
    binding->setIsFirstBandMob(1);
    pushPage(*this, binding);
  } else if (alert.tag() == kCancelAlertTag) {
    cancelBaoming();
  }
}

void ActivityDetailVC::baomingFromServer() {
  auto self = sharedAs<ActivityDetailVC>();
  AFNetWorkTool::sharedClient().addActivityWithActid(
      static_cast<int>(ActivityRecords::actId(dataDic_)), UserLocation::stored(),
      [self](const Json& content, bool ok) {
        if (!ok) {
          self->showToast(kSignUpFailedText);
        } else if (ActivityRecords::responseCode(content) == 0) {
          self->makeButtonDone(kSignedUpTitle);
          self->countOwnSignUp(1);
          self->showToast(kSignUpDoneText);
        } else {
          // Any other code removes the button from sight and shows the service's message.
          if (self->bottomBtn_) self->bottomBtn_->setHidden(true);
          self->showToast(ActivityRecords::responseMessage(content));
        }
      },
      [self](const std::string&) { self->showToast(kSignUpFailedText); }, true);
}

void ActivityDetailVC::countOwnSignUp(int change) {
  // A missing count reads as 0, and the result is clamped, so 0 − 1 stays 0; the label is rebuilt
  // from the updated record.
  const long long count = platform::jsonInteger(actInfo_, "LocalEntryCount").value_or(0);
  actInfo_["LocalEntryCount"] = std::max(0LL, count + change);
  if (headCountLabel_)
    headCountLabel_->setText(kHeadCountHeading + ActivityRecords::headCountText(actInfo_));
}

void ActivityDetailVC::cancelBaoming() {
  auto self = sharedAs<ActivityDetailVC>();
  AFNetWorkTool::sharedClient().cancelActWithAcId(
      static_cast<int>(ActivityRecords::actId(dataDic_)), UserLocation::stored(),
      [self](const Json& content, bool ok) {
        if (!ok) {
          self->showToast(kCancelFailedText);
          return;
        }
        const auto code = ActivityRecords::responseCode(content);
        // Back to sign-up mode: the next tap signs up again, and the button keeps its enabled
        // state with the sign-up look.
        if (code == 0) {
          self->isCancelBaoMing_ = false;
          self->countOwnSignUp(-1);
          self->showToast(kCancelDoneText);
          if (auto& button = self->bottomBtn_) {
            button->setBackgroundColor(kRed);
            button->setShowsTouchWhenHighlighted(true);
            button->setTitle(std::string(kSignUpTitle));
          }
        } else if (code == -2) {
          self->showToast(kCancelRefusedText);
        }
      },
      [self](const std::string&) { self->showToast(kCancelFailedText); }, true);
}

void ActivityDetailVC::qiandaoClickAction() {
  // The spinner is kept in hud_ so that endCheckIn can hide it on any outcome.
  hud_ = platform::ProgressHUD::forView(*view());
  ToolForCoding::showHUDAndHUD(kLocatingText, *view(), hud_);
  // The page becomes the locator's delegate, with a fresh attempt, before locating starts.
  checkingIn_ = true;
  venueAsked_ = false;
  auto& locator = LBSTool::instance();
  locator.setDelegate(std::static_pointer_cast<LBSToolDelegate>(sharedAs<ActivityDetailVC>()));
  locator.startLocationAction();
}

void ActivityDetailVC::endCheckIn() {
  checkingIn_ = false;
  if (hud_) hud_->hide(true);
}

void ActivityDetailVC::locationResult(int code, const std::string& msg) {
  // Results outside an attempt are ignored: before any tap, or once endCheckIn has run.
  if (!checkingIn_) return;
  switch (code) {
    case LBSTool::kCodePosition:
      code_str1_ = msg;
      // A venue request refused at once reports before this returns.
      LBSTool::instance().startGeocoderWithCity(platform::jsonText(actInfo_, "Area"),
                                                platform::jsonText(actInfo_, "Address"));
      // If that early report ended the attempt, venueAsked_ stays false.
      venueAsked_ = checkingIn_;
      break;
    case LBSTool::kCodeCoordinate: {
      // The venue coordinate ends the attempt either way; 1200 m shows the too-far toast, 800 m
      // goes on to the check-in.
      endCheckIn();
      code_str2_ = msg;
      if (LBSTool::instance().compareLocation(code_str1_, code_str2_) > kCheckInMetres) {
        showToast(kTooFarText);
        break;
      }
      // The request waits for the toast, and only while the page is still there.
      ToolForCoding::showHUD(
          kLocatedText, *view(),
          platform::weakCall(sharedAs<ActivityDetailVC>(), &ActivityDetailVC::qiandaoFromServer));
      break;
    }
    case LBSTool::kCodeRefused:
    case LBSTool::kCodeCityFailed:
      // The device's position is known: its city is not needed, the venue's answer follows.
      if (venueAsked_) break;
      [[fallthrough]];
    // Before the venue was asked for, a refusal or city failure ends the attempt like a failed
    // locate.
    case LBSTool::kCodeLocateFailed:
      endCheckIn();
      showToast(kLocateFailedText);
      break;
    case LBSTool::kCodeCoordinateFailed:
      endCheckIn();
      showToast(kVenueFailedText);
      break;
    // Any other code leaves the attempt running.
    default:
      break;
  }
}

void ActivityDetailVC::qiandaoFromServer() {
  const long long actId = ActivityRecords::actId(dataDic_);
  // A non-zero result means this device has already checked in to this activity, so no request is
  // sent.
  if (FMDBTool::instance().queryActivityWithAcId(actId) != 0) {
    showToast(kDeviceCheckedInText);
    return;
  }
  auto self = sharedAs<ActivityDetailVC>();
  AFNetWorkTool::sharedClient().finishActivityWithActid(
      static_cast<int>(actId),
      [self, actId](const Json& content, bool ok) {
        if (!ok) {
          self->showToast(kCheckInFailedText);
        } else if (ActivityRecords::responseCode(content) == 0) {
          self->makeButtonDone(kCheckedInTitle);
          // The local record is written only after the service accepts, so a failed request can be
          // retried.
          FMDBTool::instance().addActivity(actId);
          self->showToast(kCheckInDoneText);
        } else {
          // A rejection removes the button from sight and shows the service's message.
          if (self->bottomBtn_) self->bottomBtn_->setHidden(true);
          self->showToast(ActivityRecords::responseMessage(content));
        }
      },
      [self](const std::string&) { self->showToast(kCheckInFailedText); }, true);
}

void ActivityDetailVC::lookRegClickTap(platform::TapGestureRecognizer&) {
  auto space = platform::make<ActivityAdminVC>();
  // The creator's space takes its creator from this record's UserId.
  space->setActInfo(actInfo_);
  pushPage(*this, space);
}

}  // namespace varsk
