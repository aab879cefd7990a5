/*
 * Builds the welfare gift list. viewDidLoad fetches the award types from the service, and
 * getWelfareListFromServer records today's local welfare rows for them and fills dataAry_. The
 * table then shows each listed gift with a state read back from those rows. A tap either opens a
 * gift page directly or, for the tiger tally, runs a service check first that may only record the
 * claim. After each successful load a picture is animated in, and refreshImage swaps it for the
 * all-claimed picture once the day's claimed rows match the listed gifts.
 */
#include "activities/welfare/WelfareListVC.h"

#include "account/security/AccountOperationVC_mob.h"
#include "activities/welfare/MobYearVC.h"
#include "activities/welfare/NewYearVC.h"
#include "activities/welfare/Welfare10Gifts.h"
#include "activities/welfare/WelfareAppVC.h"
#include "activities/welfare/WelfareCell.h"
#include "activities/welfare/WelfareH5VC.h"
#include "activities/welfare/WelfareOneYuanVC.h"
#include "activities/welfare/WelfareRecords.h"
#include "activities/welfare/WelfareVC.h"
#include "app/database/FMDBTool.h"
#include "app/kit/Analytics.h"
#include "app/kit/Navigation.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;
using W = WelfareRecords;

// Rest sizes of the picture shown under the list; the smaller pair is used only on 480-point-tall
// screens.
constexpr double kPictureWidth = 200, kPictureHeight = 178;
constexpr double kSmallPictureWidth = 160, kSmallPictureHeight = 142;
// Durations in seconds: the grow-and-fade-in step, then the settle back to rest size.
constexpr double kGrowDuration = 1.0, kSettleDuration = 0.3;
constexpr double kCentreX = 160;

// Formats the main loop's current time as HH:mm and returns minutes since midnight; for example,
// 06:01 gives 6*60+1 = 361.
int minuteOfDay() {
  const std::string hhmm = platform::DateFormatter("HH:mm").format(platform::RunLoop::main().now());
  const auto parts = platform::split(hhmm, ":");
  // A time string that does not split into exactly two parts counts as minute 0.
  if (parts.size() != 2) return 0;
  return std::atoi(parts[0].c_str()) * 60 + std::atoi(parts[1].c_str());
}

// True only when the height is 480 within a tiny tolerance.
bool isFourInchOrSmaller(double height) { return std::abs(height - 480) < 2.220446049250313e-16; }

// A frame standing on its bottom centre.
Rect standing(double bottom, double width, double height) {
  // Centres the width on kCentreX and puts the bottom edge at bottom; for example, standing(482,
  // 20, 18) gives (150, 464, 20, 18).
  return Rect(kCentreX - width / 2, bottom - height, width, height);
}

}  // namespace

void WelfareListVC::viewDidLoad() {
  BaseNavigationViewController::viewDidLoad();
  setTitle(kTitle);
  view()->setBackgroundColor(Color::rgb(238, 238, 238));
  setLeftBtnWithImgName("back.png");
  dataAry_ = Json::array();
  createTableView();
  baseInfoDic_ = platform::UserDefaults::standard().dictionary(SessionRecords::kBaseInfo);
  // Review mode adds the footer disclaimer under each section.
  isShowApple_ = W::isReviewMode();
  getWelfareListFromServer();
}

void WelfareListVC::viewWillAppear(bool animated) {
  BaseNavigationViewController::viewWillAppear(animated);
  // Reread on every appearance so claim lookups use the current base info; the table and picture
  // are then redrawn against today's rows, which pushed gift pages may have changed.
  baseInfoDic_ = platform::UserDefaults::standard().dictionary(SessionRecords::kBaseInfo);
  tableView_->reloadData();
  refreshImage();
}

void WelfareListVC::createTableView() {
  const double width = platform::Device::screenWidth();
  const double height = platform::Device::screenHeight();
  // The table spans the screen width and the screen height less 214 points; for example, a
  // 568-point screen gives a 354-point-tall table.
  tableView_ = platform::make<platform::TableView>(Rect(0, 0, width, height - 64 - 150),
                                                   platform::TableViewStyle::Grouped);
  tableView_->setBackgroundColor(Color::clear());
  tableView_->setRowHeight(50);
  tableView_->setSectionHeaderHeight(20);
  tableView_->setSectionFooterHeight(0);
  tableView_->setEditing(false);
  tableView_->setBounces(false);
  tableView_->setShowsVerticalScrollIndicator(false);
  tableView_->setShowsHorizontalScrollIndicator(false);
  tableView_->setSeparatorInset(platform::EdgeInsets{0, 0, 0, 0});
  tableView_->setLayoutMargins(platform::EdgeInsets{0, 0, 0, 0});
  // The page serves as both the table's data source and its delegate.
  auto self = sharedAs<WelfareListVC>();
  tableView_->setDataSource(self);
  tableView_->setDelegate(self);
  view()->addSubview(tableView_);
}

// Empty when the stored base info is missing, not an object, or has no UserId; both claim lookups
// and new rows then use that empty id.
std::string WelfareListVC::myId() const {
  return baseInfoDic_.is_object() && baseInfoDic_.contains("UserId")
             ? platform::jsonText(baseInfoDic_, "UserId")
             : "";
}

std::string WelfareListVC::myName() const {
  return baseInfoDic_.is_object() && baseInfoDic_.contains("UserName")
             ? platform::jsonText(baseInfoDic_, "UserName")
             : "";
}

void WelfareListVC::showToast(const std::string& text) { W::showToast(text, *view()); }

bool WelfareListVC::makesRowNow(const std::string& type) {
  // Every type other than the tiger tally and the ten-year gift makes its rows at any time.
  if (type != W::kHufu && type != W::kTenYear) return true;
  // Strictly after 360, so 06:00 (360) makes no row and 06:01 (361) does; an unreadable time
  // counts as 0 and makes none.
  return minuteOfDay() > kMorningGiftMinute;
}

// Types W::k100Lucky and W::kSaferForcePhone still get local rows but are kept out of the table.
bool WelfareListVC::isListed(const std::string& type) {
  return type != W::k100Lucky && type != W::kSaferForcePhone;
}

void WelfareListVC::getWelfareListFromServer() {
  trackEvent("event_AwardList", "获取奖励列表");
  auto self = sharedAs<WelfareListVC>();
  AFNetWorkTool::sharedClient().getAwardSuccess(
      [self](const Json& content, bool ok) {
        if (!ok) {
          self->showToast(W::kRequestFailedText);
          return;
        }
        trackEvent("event_AwardListSuccess", "获取奖励列表成功");
        // The previous list is dropped first, so a reload never keeps stale entries.
        self->dataAry_ = Json::array();
        // A reply that is not an object, or has no array under types, leaves the list empty; the
        // table is still reloaded and the picture still made.
        const Json types = content.is_object() ? content.value("types", Json::array()) : Json();
        auto& db = FMDBTool::instance();
        const std::string id = self->myId(), name = self->myName();
        if (types.is_array()) {
          for (const auto& item : types) {
            const std::string type = platform::jsonText(item, "type");
            // The morning gifts get a row only when makesRowNow allows it. Every other type gets
            // its own row plus one for W::kOneYuanApp, so addWelfare sees that type once for each
            // such entry in the reply.
            if (type == W::kHufu || type == W::kTenYear) {
              if (makesRowNow(type)) db.addWelfare(id, name, type);
            } else {
              db.addWelfare(id, name, type);
              db.addWelfare(id, name, W::kOneYuanApp);
            }
            // Inserting at the front lists the entries in reverse of the reply's order: types A,
            // B, C show as C, B, A.
            if (isListed(type)) self->dataAry_.insert(self->dataAry_.begin(), item);
          }
        }
        self->tableView_->reloadData();
        // Runs on each successful load and replaces any earlier picture; refreshImage needs the
        // picture to exist, so it comes after.
        self->createBottomView();
        self->refreshImage();
      },
      [self](const std::string&) { self->showToast(W::kRequestFailedText); }, true);
}

int WelfareListVC::numberOfRows(platform::TableView&, int) {
  return static_cast<int>(dataAry_.size());
}

std::shared_ptr<platform::TableViewCell> WelfareListVC::cellForRow(
    platform::TableView& table, const platform::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<WelfareCell>(
      table.dequeueReusableCell(WelfareCell::kReuseIdentifier));
  // A cell is made only when the table has none to reuse under WelfareCell::kReuseIdentifier.
  if (!cell)
    cell = platform::make<WelfareCell>(platform::TableViewCellStyle::Default,
                                       WelfareCell::kReuseIdentifier);
  const Json& item = dataAry_.at(static_cast<std::size_t>(path.row));
  const std::string type = platform::jsonText(item, "type");
  const bool claimed = W::isClaimed(myId(), type);
  std::string state;
  Color colour = Color::red();
  // The ten-year and daily app gifts show fixed labels whatever their claim state, and the web
  // gift shows an empty red label. Every other type shows today's claimed state, greyed once
  // claimed.
  if (type == W::kTenYear) {
    state = kTenYearText;
  } else if (type == W::kDailyHb) {
    state = kAppGiftText;
  } else if (type != W::kH5Url) {
    state = claimed ? kClaimedText : kNotClaimedText;
    if (claimed) colour = Color::lightGray();
  }
  cell->lab_right()->setText(state);
  cell->lab_right()->setTextColor(colour);
  cell->lab_left()->setText(platform::jsonText(item, "name"));
  return cell;
}

// Review mode needs 30 points for the footer label, which sits 10 points down and is 20 tall;
// otherwise the footer is a bare 20-point gap.
double WelfareListVC::heightForFooter(platform::TableView&, int) { return isShowApple_ ? 30 : 20; }

std::shared_ptr<platform::View> WelfareListVC::viewForFooter(platform::TableView&, int) {
  if (!isShowApple_) return nullptr;
  auto footer = platform::make<platform::View>(Rect(0, 0, 320, 30));
  auto label = platform::make<platform::Label>(Rect(0, 10, 320, 20));
  ToolForCoding::initWihtLabel(*label, Color::lightGray(), 13, 1, platform::TextAlignment::Center);
  label->setText(kReviewDisclaimer);
  footer->addSubview(label);
  return footer;
}

void WelfareListVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell,
                                    const platform::IndexPath&) {
  cell.setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
  cell.setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
  cell.setBackgroundColor(Color::whiteColor());
  cell.setClipsToBounds(true);
  cell.setSeparatorInset(platform::EdgeInsets{0, 0, 0, 0});
  cell.setLayoutMargins(platform::EdgeInsets{0, 0, 0, 0});
}

void WelfareListVC::didSelectRow(platform::TableView& table, const platform::IndexPath& path) {
  table.deselectRow(path, true);
  // Rows outside the current dataAry_ are ignored.
  if (path.row < 0 || static_cast<std::size_t>(path.row) >= dataAry_.size()) return;
  const Json item = dataAry_[static_cast<std::size_t>(path.row)];
  const std::string type = platform::jsonText(item, "type");
  // Daily, ten-year and web gifts open their pages before any claim check, so they stay reachable
  // after claiming. Other claimed types only toast, and among unclaimed types only the tiger tally
  // does anything.
  if (type == W::kDailyHb) {
    toGetOneYuanWelfareWithDic(item);
  } else if (type == W::kTenYear) {
    toGet10GiftsWelfareWithDic(item);
  } else if (type == W::kH5Url) {
    toGetH5WelfareWithDic(item);
  } else if (W::isClaimed(myId(), type)) {
    showToast(kClaimedTodayText);
  } else if (type == W::kHufu) {
    toGetWelfareWithDic(item);
  }
}

void WelfareListVC::toGetOneYuanWelfareWithDic(const Json& item) {
  auto page = platform::make<WelfareOneYuanVC>();
  page->setTypeStr(platform::jsonText(item, "type"));
  page->setMyIdStr(myId());
  pushPage(*this, page);
}

void WelfareListVC::toGet10GiftsWelfareWithDic(const Json& item) {
  auto page = platform::make<Welfare10Gifts>();
  page->setTypeStr(platform::jsonText(item, "type"));
  page->setMyIdStr(myId());
  pushPage(*this, page);
}

void WelfareListVC::toGetH5WelfareWithDic(const Json& item) {
  auto page = platform::make<WelfareH5VC>();
  page->setTitleName(platform::jsonText(item, "name"));
  page->setUrlStr(platform::jsonText(item, "describe"));
  // Pushes only when a navigation controller exists; the other gift pages go through pushPage.
  if (auto* navigation = navigationController()) navigation->pushViewController(page, true);
}

// Used after a service reply records a claim, so the row's label and the picture reflect it
// without leaving the page.
void WelfareListVC::redrawStates() {
  tableView_->reloadData();
  refreshImage();
}

// Asks the service whether this tiger tally can still be claimed before its page opens.
void WelfareListVC::toGetWelfareWithDic(const Json& item) {
  trackEvent("event_CheckHufuStatus", "检查是否有虎符可以领取");
  auto self = sharedAs<WelfareListVC>();
  const std::string type = platform::jsonText(item, "type");
  AFNetWorkTool::sharedClient().getCheckHufuByAwardType(
      type,
      [self, item, type](const Json& content, bool ok) {
        // A failed reply or a missing rst toasts failure. A nonzero rst records today's claim
        // locally and redraws. An rst of 0 opens WelfareVC with the item and the reply's num, or 0
        // when num is absent.
        const auto rst = W::integerField(content, "rst");
        if (!ok || !rst) {
          self->showToast(W::kRequestFailedText);
          return;
        }
        if (*rst != 0) {
          W::markClaimed(self->myId(), type);
          self->redrawStates();
          self->showToast(kClaimedBeforeText);
          return;
        }
        trackEvent("event_CheckHufuStatusSuccess", "检查是否有虎符可以领取响应成功");
        auto page = platform::make<WelfareVC>();
        page->setTmpDic(item);
        page->setNum(W::integerField(content, "num").value_or(0));
        pushPage(*self, page);
      },
      [self](const std::string&) { self->showToast(W::kRequestFailedText); }, true);
}

void WelfareListVC::toGetAppWelfareWithDic(const Json& item) {
  auto self = sharedAs<WelfareListVC>();
  const std::string type = platform::jsonText(item, "type");
  AFNetWorkTool::sharedClient().checkAppHBSuccess(
      [self, type](const Json& content, bool ok) {
        if (!ok) {
          self->showToast(W::kRequestFailedText);
          return;
        }
        // A code other than 1, missing included, is dropped without a message. With code 1, a
        // nonzero data records the claim, and a data of 0 or absent opens WelfareAppVC.
        if (W::integerField(content, "code") != 1) return;
        if (W::integerField(content, "data").value_or(0) != 0) {
          W::markClaimed(self->myId(), type);
          self->redrawStates();
          self->showToast(kAppGiftClaimedText);
          return;
        }
        auto page = platform::make<WelfareAppVC>();
        page->setTypeStr(type);
        pushPage(*self, page);
      },
      [self](const std::string&) { self->showToast(W::kRequestFailedText); }, true);
}

// type picks the red packet page: 1 gives NewYearVC and 2 gives MobYearVC, and with any other type
// code 1 opens nothing. Code -2 records the claim under W::userIdText(), -3 reports too few games,
// and other codes are silent.
void WelfareListVC::toGetYearWelfareWithDic(const Json& item, int type) {
  auto self = sharedAs<WelfareListVC>();
  AFNetWorkTool::sharedClient().checkHongBaoWithType(
      type,
      [self, item, type](const Json& content, bool ok) {
        if (!ok) {
          self->showToast(W::kRequestFailedText);
          return;
        }
        const auto code = W::integerField(content, "code");
        if (code == 1) {
          std::shared_ptr<YearRedPacketVC> page;
          if (type == 1) page = platform::make<NewYearVC>();
          if (type == 2) page = platform::make<MobYearVC>();
          if (!page) return;
          page->setTmpDic(item);
          pushPage(*self, page);
        } else if (code == -2) {
          W::markClaimed(W::userIdText(), platform::jsonText(item, "type"));
          self->redrawStates();
          self->showToast(kRedPacketClaimedText);
        } else if (code == -3) {
          self->showToast(kTooFewGamesText);
        }
      },
      [self](const std::string&) { self->showToast(W::kRequestFailedText); }, true);
}

// Asks the player to bind a phone number; this page is the alert's delegate, so the choice comes
// back through alertViewClickedButton.
void WelfareListVC::checkBangdingMob() {
  auto alert =
      std::make_shared<platform::AlertView>(kBindTitle, kBindMessage, sharedAs<WelfareListVC>(),
                                            "取消", std::vector<std::string>{"现在就去"});
  alert->show();
}

void WelfareListVC::alertViewClickedButton(platform::AlertView&, int index) {
  // Only index 1 opens the phone-binding page, flagged as a first binding; any other index does
  // nothing.
  if (index != 1) return;
  auto page = platform::make<AccountOperationVC_mob>();
  page->setIsFirstBandMob(1);
  pushPage(*this, page);
}

void WelfareListVC::createBottomView() {
  const double height = platform::Device::screenHeight();
  const bool small = isFourInchOrSmaller(height);
  // On a 568-point screen this gives (60, 304, 200, 178), so bottom is 482.
  const Rect frame = small ? Rect(80, height - 254, kSmallPictureWidth, kSmallPictureHeight)
                           : Rect(60, height - 264, kPictureWidth, kPictureHeight);
  // The picture stands on its bottom centre while it grows.
  const double bottom = frame.minY() + kPictureHeight;
  // Removing the earlier picture keeps repeated list loads from stacking pictures.
  if (img_bottom_) img_bottom_->removeFromSuperview();
  img_bottom_ = platform::make<platform::ImageView>(frame);
  img_bottom_->setImage(platform::Image::named(kPicture));
  img_bottom_->setBackgroundColor(Color::clear());
  view()->addSubview(img_bottom_);

  auto picture = img_bottom_;
  // The frame just set is replaced at once. The picture starts 20 by 18 and invisible on the same
  // bottom centre, then grows.
  picture->setFrame(standing(bottom, 20, 18));
  picture->setAlpha(0);
  const double restWidth = small ? kSmallPictureWidth : kPictureWidth;
  const double restHeight = small ? kSmallPictureHeight : kPictureHeight;
  platform::View::animate(
      kGrowDuration,
      [picture, bottom] {
        // Grows past the rest size to 220 by 196 while fading in; the completion then settles it.
        // With bottom 482 the rest frame is standing(482, 200, 178) = (60, 304, 200, 178).
        picture->setFrame(standing(bottom, 220, 196));
        picture->setAlpha(1);
      },
      [picture, bottom, restWidth, restHeight](bool) {
        platform::View::animate(kSettleDuration, [picture, bottom, restWidth, restHeight] {
          picture->setFrame(standing(bottom, restWidth, restHeight));
        });
      });
}

// Every gift that can be claimed on these pages has today's claimed row; the web gift, which
// no page marks, is left out.
void WelfareListVC::refreshImage() {
  // Nothing changes until the first successful load has made the picture; a later load remakes it
  // with kPicture.
  if (!img_bottom_) return;
  // The day's claimed rows, the bought gift's among them, against the gifts listed.
  const long long claimed = FMDBTool::instance().queryStatus(myId());
  if (claimed == static_cast<long long>(dataAry_.size()))
    img_bottom_->setImage(platform::Image::named(kAllClaimedPicture));
}

}  // namespace varsk
