#pragma once

#include <memory>
#include <string>

#include "app/location/LBSTool.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {
class TapGestureRecognizer;
}

namespace varsk {

class HomeView_UserDelegate {
 public:
  virtual ~HomeView_UserDelegate() = default;
  // One of HomeView_User's k... codes.
  virtual void userHeadBtnAction(int code) = 0;
};

// The home tab's top bar: the player's city at the left, the login button or the player's round
// head image at the right. It keeps the city: without a stored one it locates the device and
// stores the city it finds. Taps and location outcomes go to the delegate.
class HomeView_User : public platform::View, public LBSToolDelegate {
 public:
  static constexpr int kLoginTapped = 1;
  static constexpr int kHeadImageTapped = 2;
  static constexpr int kCityTapped = 3;
  static constexpr int kCityLocated = 4;
  static constexpr int kLocateFailed = 5;
  // The head image's accessibility id: its picture has no name once downloaded.
  static constexpr const char* kHeadImageId = "homeHeadImg";
  // The city area's button covers less than the city's label: tests and the console tap it by id.
  static constexpr const char* kCityButtonId = "city";

  // Built here rather than in the constructor, so that the bar can be the locator's delegate
  // from the start. The title is not used.
  static std::shared_ptr<HomeView_User> create(const platform::Rect& frame,
                                               const std::string& titleName);
  explicit HomeView_User(const platform::Rect& frame);

  const std::shared_ptr<platform::Label>& cityLabel() const { return cityLabel_; }
  const std::shared_ptr<platform::Button>& loginBtn() const { return loginBtn_; }
  const std::shared_ptr<platform::View>& userView() const { return userView_; }
  const std::shared_ptr<platform::ImageView>& headImg() const { return headImg_; }
  std::shared_ptr<HomeView_UserDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<HomeView_UserDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // The stored city (or the default), and the login button or the head image as the session
  // records say.
  void refreshUserDetail();
  void locationResult(int code, const std::string& msg) override;

  void cityBtnClickAction();
  void loginBtnClickAction();
  void imgUserClickTap();

 private:
  void createLeftSubViews();
  void createRightSubViews();
  void report(int code);

  bool normalSkin_ = true;
  std::shared_ptr<platform::Label> cityLabel_;
  std::shared_ptr<platform::Button> loginBtn_;
  std::shared_ptr<platform::View> userView_;
  std::shared_ptr<platform::ImageView> headImg_;
  std::weak_ptr<HomeView_UserDelegate> delegate_;
};

}  // namespace varsk
