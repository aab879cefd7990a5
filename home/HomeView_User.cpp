/*
 * Builds the home tab's top bar in create(): a location icon, a city label and a clear city button
 * on the left; a login button and a hidden round head image on the right. The city comes from
 * storage if present. Otherwise the bar starts the locator as its delegate, and locationResult
 * stores and shows the located city or the default. refreshUserDetail redraws the city and
 * switches between the login button and the head image, whose picture it downloads. Every tap and
 * location outcome goes through report() to the weakly held delegate.
 */
#include "home/HomeView_User.h"

#include "app/kit/Skin.h"
#include "app/location/UserLocation.h"
#include "app/login/SessionRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/WeakCall.h"
#include "platform/services/images/ImageDownloader.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace varsk {

namespace {
using platform::Color;
using platform::Rect;
}  // namespace

HomeView_User::HomeView_User(const Rect& frame) : View(frame) {}

std::shared_ptr<HomeView_User> HomeView_User::create(const Rect& frame, const std::string&) {
  auto bar = platform::make<HomeView_User>(frame);
  // The look is fixed when the bar is built.
  bar->normalSkin_ = Skin::isNormal();
  // Dark grey on the normal skin, red on the other.
  bar->setBackgroundColor(bar->normalSkin_ ? Color::rgb(53, 58, 64) : Color::rgb(232, 72, 49));
  bar->setClipsToBounds(true);
  bar->createLeftSubViews();
  bar->createRightSubViews();
  return bar;
}

void HomeView_User::createLeftSubViews() {
  auto icon = platform::make<platform::ImageView>(Rect(10, 32, 12, 18));
  icon->setImage(platform::Image::named(normalSkin_ ? "location.png" : "location_yerar.png"));
  addSubview(icon);

  cityLabel_ = platform::make<platform::Label>(Rect(27, 20, 200, 44));
  ToolForCoding::initWihtLabel(*cityLabel_, Color::whiteColor(), 17, 1,
                               platform::TextAlignment::Left);
  addSubview(cityLabel_);

  auto cityBtn = platform::make<platform::Button>(Rect(0, 20, 80, 44));
  cityBtn->setBackgroundColor(Color::clear());
  cityBtn->setAccessibilityIdentifier(kCityButtonId);
  cityBtn->addTarget(
      platform::kControlEventTouchUpInside,
      platform::weakCall(sharedAs<HomeView_User>(), &HomeView_User::cityBtnClickAction));
  addSubview(cityBtn);

  // With a stored city no location is started, so locationResult is not awaited.
  if (auto city = UserLocation::stored()) {
    cityLabel_->setText(*city);
    return;
  }
  auto& locator = LBSTool::instance();
  // sharedAs needs the bar to be owned by a shared_ptr already, which create() ensures.
  locator.setDelegate(sharedAs<HomeView_User>());
  locator.startLocationAction();
}

void HomeView_User::createRightSubViews() {
  loginBtn_ = platform::make<platform::Button>(Rect(260, 20, 60, 44));
  loginBtn_->setBackgroundColor(Color::clear());
  loginBtn_->setTitle(std::string("登录"));
  loginBtn_->setTitleColor(Color::whiteColor());
  loginBtn_->titleLabel()->setFont(platform::Font::boldSystem(17));
  loginBtn_->addTarget(
      platform::kControlEventTouchUpInside,
      platform::weakCall(sharedAs<HomeView_User>(), &HomeView_User::loginBtnClickAction));
  addSubview(loginBtn_);

  userView_ = platform::make<platform::View>(Rect(270, 22, 40, 40));
  userView_->setBackgroundColor(Color::clear());
  userView_->setClipsToBounds(true);
  // Stays hidden until refreshUserDetail finds user info in the session records.
  userView_->setHidden(true);
  addSubview(userView_);

  headImg_ = platform::make<platform::ImageView>(Rect(0, 0, 40, 40));
  // Half of the 40-point side, so the head image is a circle.
  headImg_->layer().setCornerRadius(20);
  headImg_->setClipsToBounds(true);
  headImg_->setBackgroundColor(Color::whiteColor());
  headImg_->setUserInteractionEnabled(true);
  headImg_->setAccessibilityIdentifier(kHeadImageId);
  // A weak capture: the recognizer, held through the bar's own views, would otherwise keep the bar
  // alive.
  std::weak_ptr<HomeView_User> weak = sharedAs<HomeView_User>();
  headImg_->addGestureRecognizer(
      std::make_shared<platform::TapGestureRecognizer>([weak](platform::TapGestureRecognizer&) {
        if (auto self = weak.lock()) self->imgUserClickTap();
      }));
  userView_->addSubview(headImg_);
}

void HomeView_User::refreshUserDetail() {
  cityLabel_->setText(UserLocation::city());
  if (!SessionRecords::hasUserInfo()) {
    loginBtn_->setHidden(false);
    userView_->setHidden(true);
    return;
  }
  loginBtn_->setHidden(true);
  userView_->setHidden(false);
  const std::string address = platform::jsonText(
      platform::UserDefaults::standard().dictionary(SessionRecords::kBaseInfo), "UserImage");
  // With no address, the image already shown stays.
  if (address.empty()) return;
  std::weak_ptr<HomeView_User> weak = sharedAs<HomeView_User>();
  platform::ImageDownloader::shared().download(
      Tools::UTF8EncodedString(address),
      [weak](platform::ImagePtr image, const std::string&, const std::string&, bool finished) {
        // The picture is applied only if the bar still exists, the image is non-null and the
        // download has finished.
        auto self = weak.lock();
        if (self && image && finished) self->headImg_->setImage(image);
      });
}

void HomeView_User::locationResult(int code, const std::string& msg) {
  std::string city;
  switch (code) {
    case LBSTool::kCodeCity:
      report(kCityLocated);
      city = msg;
      break;
    case LBSTool::kCodeRefused:
    case LBSTool::kCodeLocateFailed:
    case LBSTool::kCodeCityFailed:
      report(kLocateFailed);
      // The fallback is stored just like a located city.
      city = UserLocation::kDefaultCity;
      break;
    default:
      // Any other code changes nothing: no report, no store, no label update.
      return;
  }
  UserLocation::store(city);
  cityLabel_->setText(city);
}

void HomeView_User::cityBtnClickAction() { report(kCityTapped); }
void HomeView_User::loginBtnClickAction() { report(kLoginTapped); }
void HomeView_User::imgUserClickTap() { report(kHeadImageTapped); }

void HomeView_User::report(int code) {
  // With no live delegate, the code is dropped.
  if (auto d = delegate_.lock()) d->userHeadBtnAction(code);
}

}  // namespace varsk
