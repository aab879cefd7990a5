/*
 * Builds the Mine tab's header as two full-size layers: a login layer shown first, and a hidden
 * user layer. refreshUserDetail switches between them using the stored base information. It then
 * fills the name and VIP badge, downloads the head picture and asks the service for battle counts,
 * which refreshWithTotal animates into the win-rate bar. The controls capture nothing and find
 * their header through headerAbove, then report taps through tell to the weak delegate.
 * headImageChanges_ makes sure that only the latest head picture is shown.
 */
#include "home/mine/HomeView_Top.h"

#include <cstdio>

#include "app/kit/Analytics.h"
#include "app/login/SessionRecords.h"
#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/TextLayout.h"
#include "platform/services/images/ImageDownloader.h"
#include "platform/ui/Button.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace varsk {

namespace {

using platform::Color;
using platform::Json;
using platform::Rect;

const Color kHeadGrey = Color::rgb(125, 125, 125);
const Color kBarText = Color::rgb(53, 58, 64);
constexpr double kHeadSide = 70;
constexpr double kBarHeight = 20;

// A rectangle of a size around a centre.
Rect centred(double cx, double cy, double width, double height) {
  // For example, centred(100, 50, 70, 70) gives Rect(35 + 30, 50 - 35, 70, 70), which is (65, 15,
  // 70, 70).
  return Rect(cx - width / 2, cy - height / 2, width, height);
}

// The header a control or picture of it belongs to.
HomeView_Top* headerAbove(platform::View* view) {
  // Walks up the superview chain from the tapped view. It returns null when the view is not inside
  // a header, and the tap is then ignored.
  for (auto* v = view; v; v = v->superview())
    if (auto* header = dynamic_cast<HomeView_Top*>(v)) return header;
  return nullptr;
}

// The round grey head both views show.
std::shared_ptr<platform::ImageView> makeHead(const Rect& frame) {
  auto head = platform::make<platform::ImageView>(frame);
  head->setClipsToBounds(true);
  // A corner radius of half the 70-point side makes the head a circle.
  head->layer().setCornerRadius(kHeadSide / 2);
  head->layer().setBorderWidth(3);
  head->layer().setBorderColor(kHeadGrey);
  head->setBackgroundColor(kHeadGrey);
  head->setImage(platform::Image::named(HomeView_Top::kDefaultHeadImage));
  head->setUserInteractionEnabled(true);
  return head;
}

std::shared_ptr<platform::Label> makeLabel(const Rect& frame, const Color& color, double size,
                                           platform::TextAlignment alignment) {
  auto label = platform::make<platform::Label>(frame);
  ToolForCoding::initWihtLabel(*label, color, size, 1, alignment);
  return label;
}

}  // namespace

HomeView_Top::HomeView_Top(const Rect& frame, const std::optional<std::string>&,
                           const Color& bgColor)
    : View(frame) {
  setBackgroundColor(Color::clear());
  setClipsToBounds(true);
  // Both layers use the header's own coordinates, so each covers it exactly.
  const Rect whole(0, 0, frame.size.width, frame.size.height);
  loginView_ = platform::make<platform::View>(whole);
  loginView_->setBackgroundColor(bgColor);
  addSubview(loginView_);
  userView_ = platform::make<platform::View>(whole);
  userView_->setBackgroundColor(bgColor);
  userView_->setHidden(true);
  addSubview(userView_);
  addLoginView();
  addUserView();
}

void HomeView_Top::addLoginView() {
  const double cx = loginView_->bounds().width() / 2;
  const double cy = loginView_->bounds().height() / 2;
  // The head sits 12 points above the centre to leave room for the login button below it.
  auto head = makeHead(centred(cx, cy - 12, kHeadSide, kHeadSide));
  loginView_->addSubview(head);

  // The button's frame is in the head's coordinates, so at (0, 0, 70, 70) it covers the whole
  // head.
  auto cover = platform::make<platform::Button>(Rect(0, 0, kHeadSide, kHeadSide));
  cover->setBackgroundColor(Color::clear());
  cover->addTarget(platform::kControlEventTouchUpInside, [](platform::Control& sender) {
    if (auto* header = headerAbove(&sender)) header->loginBtnClickAction();
  });
  head->addSubview(cover);

  const Rect headFrame = head->frame();
  auto login = platform::make<platform::Button>(
      Rect(headFrame.origin.x + kHeadSide / 2 - 50, headFrame.origin.y + kHeadSide + 12, 100, 18));
  login->setBackgroundColor(Color::rgb(53, 58, 64));
  login->setTitle("登录");
  login->setTitleColor(kHeadGrey);
  login->titleLabel()->setFont(platform::Font::boldSystem(17));
  login->addTarget(platform::kControlEventTouchUpInside, [](platform::Control& sender) {
    if (auto* header = headerAbove(&sender)) header->loginBtnClickAction();
  });
  loginView_->addSubview(login);
}

void HomeView_Top::addUserView() {
  const double w = userView_->bounds().width();
  const double cx = w / 2;
  const double cy = userView_->bounds().height() / 2;

  // The head's centre is at cx / 3 + 10. On a 320-point header, cx is 160, so the centre is about
  // x 63.
  headImg_ = makeHead(centred(cx / 3 + 10, cy, kHeadSide, kHeadSide));
  headImg_->setAccessibilityIdentifier(kHeadImageId);
  headImg_->addGestureRecognizer(
      std::make_shared<platform::TapGestureRecognizer>([](platform::TapGestureRecognizer& tap) {
        if (auto* header = headerAbove(tap.view())) header->imgTopClickTap();
      }));
  userView_->addSubview(headImg_);

  // The bar is half the width and centred at cx + 40. On a 320-point header it is 160 wide, spans
  // x 120 to 280, and is rounded at its ends.
  auto bar = platform::make<platform::View>(centred(cx + 40, cy, w * 0.5, kBarHeight));
  bar->setClipsToBounds(true);
  bar->layer().setCornerRadius(kBarHeight / 2);
  bar->layer().setContents(platform::Image::named("progressShowBg.png"));
  userView_->addSubview(bar);

  // The filled part starts with zero width. refreshWithTotal sets its width inside the bar.
  progress_view_ = platform::make<platform::View>(Rect(0, 0, 0, kBarHeight));
  progress_view_->setClipsToBounds(true);
  progress_view_->layer().setCornerRadius(kBarHeight / 2);
  progress_view_->layer().setContents(platform::Image::named("progressShowing.png"));
  bar->addSubview(progress_view_);

  // The rate label is inset 10 points at each side of the bar, and stays hidden until the first
  // animation ends.
  progressLab_ =
      makeLabel(Rect(10, 0, w * 0.5 - 20, kBarHeight), kBarText, 11, platform::TextAlignment::Left);
  progressLab_->setHidden(true);
  bar->addSubview(progressLab_);

  userNameLab_ = makeLabel(centred(cx + 40, cy - 20, w * 0.5 - 20, 21), Color::whiteColor(), 14,
                           platform::TextAlignment::Left);
  userView_->addSubview(userNameLab_);

  // The badge has no frame until refreshUserDetail places it after the name.
  vipImg_ = platform::make<platform::ImageView>(Rect());
  vipImg_->setBackgroundColor(Color::clear());
  vipImg_->setHidden(true);
  userView_->addSubview(vipImg_);

  // q is half the name's width. On 320 points the name is 140 wide, so q = 70, giving label
  // centres at 165 and 235 around the bar's centre of 200.
  const double q = (w * 0.5 - 20) * 0.5;
  leftLab_ = makeLabel(centred(cx + 40 - q / 2, cy + 20, q, 21), Color::whiteColor(), 10,
                       platform::TextAlignment::Left);
  userView_->addSubview(leftLab_);
  rightLab_ = makeLabel(centred(cx + 40 + q / 2, cy + 20, q, 21), Color::whiteColor(), 10,
                        platform::TextAlignment::Right);
  userView_->addSubview(rightLab_);

  // Starts at zero counts, so the rate label appears as 0% after the first animation.
  refreshWithTotal(0, 0);

  // The record button is a 40-point square centred 20 points in from the right edge.
  auto record = platform::make<platform::Button>(centred(w - 20, cy, 40, 40));
  record->setBackgroundColor(Color::clear());
  record->setImage(platform::Image::named("btn_next.png"));
  record->addTarget(platform::kControlEventTouchUpInside, [](platform::Control& sender) {
    if (auto* header = headerAbove(&sender)) header->detailBtnClickAction();
  });
  userView_->addSubview(record);
}

void HomeView_Top::tell(int num) {
  // With no delegate, or one that has been released, a tap does nothing.
  if (auto d = delegate_.lock()) d->homeView_TopViewBtnAction(num);
}

void HomeView_Top::loginBtnClickAction() { tell(kLoginTapped); }

void HomeView_Top::imgTopClickTap() { tell(kHeadImageTapped); }

void HomeView_Top::detailBtnClickAction() { tell(kRecordTapped); }

void HomeView_Top::refreshUserDetail() {
  auto& defaults = platform::UserDefaults::standard();
  // Without stored base information, the login layer is shown and nothing is asked for.
  if (!defaults.has(SessionRecords::kBaseInfo)) {
    loginView_->setHidden(false);
    userView_->setHidden(true);
    return;
  }
  loginView_->setHidden(true);
  userView_->setHidden(false);
  const Json info = defaults.dictionary(SessionRecords::kBaseInfo);

  showHeadImage(platform::jsonText(info, "UserImage"));

  const std::string name = platform::jsonText(info, "UserName");
  userNameLab_->setText(name);

  // A missing or non-numeric level counts as 0, which hides the badge.
  const long long level = platform::jsonInteger(info, "level").value_or(0);
  if (level < 1) {
    vipImg_->setHidden(true);
  } else {
    vipImg_->setHidden(false);
    const Rect nameFrame = userNameLab_->frame();
    // The badge starts 5 points after the measured text of the name. For example, a label at x 130
    // with text 60 wide puts the badge at x 195. A text wider than the label pushes it further
    // right.
    vipImg_->setFrame(Rect(calculationViewWidthWithStr(name) + nameFrame.origin.x + 5,
                           nameFrame.origin.y + 4.5, 32, 12));
    // The badge picture is chosen by level, for example "VIP3.png" for level 3.
    vipImg_->setImage(platform::Image::named("VIP" + std::to_string(level) + ".png"));
  }

  queryBattleStatistics(platform::jsonText(info, "UserId"));
}

void HomeView_Top::showHeadImage(const std::string& address) {
  // An empty address keeps the picture that is already there.
  if (address.empty()) return;
  // This download's number is taken before it starts. The callback shows its picture only if no
  // later change has been made since.
  const unsigned change = ++headImageChanges_;
  // The weak reference lets the header be released while a download is still running.
  std::weak_ptr<View> weak = weak_from_this();
  platform::ImageDownloader::shared().download(
      Tools::UTF8EncodedString(address),
      [weak, change](platform::ImagePtr image, const std::string&, const std::string&,
                     bool finished) {
        auto self = std::static_pointer_cast<HomeView_Top>(weak.lock());
        if (self && image && finished && self->headImageChanges_ == change)
          self->headImg_->setImage(image);
      });
}

void HomeView_Top::showPutHeadImage(const platform::ImagePtr& image) {
  // Raising the count makes any download still running ignore its picture.
  ++headImageChanges_;
  headImg_->setImage(image);
}

void HomeView_Top::queryBattleStatistics(const std::string& userId) {
  trackEvent("event_PersonRecord", "个人战绩");
  std::weak_ptr<View> weak = weak_from_this();
  AFNetWorkTool::sharedClient().recordQueryWithUserId(
      userId,
      [weak](const Json& content, bool ok) {
        auto self = std::static_pointer_cast<HomeView_Top>(weak.lock());
        // A failed query or a released header leaves the counts as they are.
        if (!ok || !self) return;
        trackEvent("event_PersonRecordSuccess", "个人战绩成功");
        // A reply without an "info" object gives zero counts.
        const Json info = content.is_object() ? content.value("info", Json::object()) : Json();
        self->refreshWithTotal(static_cast<int>(platform::jsonInteger(info, "TL").value_or(0)),
                               static_cast<int>(platform::jsonInteger(info, "Win").value_or(0)));
      },
      nullptr, false);
}

void HomeView_Top::refreshWithTotal(int total, int win) {
  // A total of 0 gives a rate of 0 instead of a division by zero. For example, 3 wins out of 4
  // gives 0.75, a bar of 320 × 0.5 × 0.75 = 120 points, and the text "胜率75%".
  const float rate = total == 0 ? 0.0f : static_cast<float>(win) / static_cast<float>(total);
  const double width = bounds().width() * 0.5 * rate;
  auto setBar = [bar = progress_view_, width] { bar->setFrame(Rect(0, 0, width, kBarHeight)); };
  auto showRate = [label = progressLab_, rate](bool) {
    char text[32];
    // "%0.0f" rounds, so 2 wins out of 3 shows "胜率67%".
    std::snprintf(text, sizeof text, "胜率%0.0f%%", static_cast<double>(rate) * 100);
    label->setHidden(false);
    label->setText(text);
  };
  platform::View::animate(kBarAnimationDuration, setBar, showRate);
  // The counts change at once, while the bar is still animating.
  leftLab_->setText("总场次：" + std::to_string(total));
  rightLab_->setText("胜场：" + std::to_string(win));
}

float HomeView_Top::calculationViewWidthWithStr(const std::string& text) {
  // Measured with the 14-point system font on one unwrapped line.
  return static_cast<float>(platform::measureText(text, platform::Font::system(14)).width);
}

}  // namespace varsk
