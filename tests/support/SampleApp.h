#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Timer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Label;
class TabBarController;
class Window;
}  // namespace platform

namespace testsupport {

// A small app built on the platform alone, the way the real screens are built: frames in code,
// bar buttons from pictures, a field with a length limit, an alert for input errors, a spinner
// then a toast, a list with pull-to-refresh and load-more. The platform's player actions and the
// console are tried on it.

// The login page: an account field of at most 11 characters, a secure password field (#pwd), a
// "记住密码" switch, a back button and a hot-line button (an action sheet) from pictures. An
// empty account brings an alert; otherwise a spinner shows for a second, as for a server's
// answer, then a greeting stays on the page and a toast says it worked. With
// `returnsWhenLoggedIn` the page closes itself once the toast is gone.
class SampleLoginScreen : public platform::ViewController,
                          public platform::TextFieldDelegate,
                          public platform::ActionSheetDelegate {
 public:
  explicit SampleLoginScreen(bool returnsWhenLoggedIn = false)
      : returnsWhenLoggedIn_(returnsWhenLoggedIn) {}
  void viewDidLoad() override;
  void touchesBegan(const std::vector<platform::Touch>& touches) override;
  bool textFieldShouldChangeCharacters(platform::TextField& f, platform::TextRange range,
                                       const std::string& s) override;
  void actionSheetClickedButton(platform::ActionSheet& sheet, int index) override;

  std::shared_ptr<platform::TextField> account, password;
  std::shared_ptr<platform::Label> greeting;

 private:
  void loginTapped();

  bool returnsWhenLoggedIn_;
};

// The first tab: a button that opens the login page, kept in `login`.
class SampleHomeScreen : public platform::ViewController {
 public:
  // Whether the login pages it opens close themselves after logging in.
  explicit SampleHomeScreen(bool loginReturns = false);
  void viewDidLoad() override;

  std::shared_ptr<SampleLoginScreen> login;

 private:
  bool loginReturns_;
};

// A news list: ten rows 0.2 s after it opens or is pulled, three more when it loads more, and
// then no more. A row opens a page of its title.
class SampleNewsScreen : public platform::ViewController,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate {
 public:
  SampleNewsScreen();
  void viewDidLoad() override;
  int numberOfRows(platform::TableView&, int) override;
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& t,
                                                      const platform::IndexPath& p) override;
  void didSelectRow(platform::TableView& t, const platform::IndexPath& p) override;

  std::vector<std::string> titles;
  std::shared_ptr<platform::TableView> table;

 private:
  void load(int page);

  int page_ = 0;
};

// The pages as tabs, each in a navigation controller; bars are opaque.
std::shared_ptr<platform::TabBarController> makeSampleTabs(
    const std::vector<std::shared_ptr<platform::ViewController>>& pages);

// The whole app: the home and news tabs and a "more" tab of captioned controls (a tile, a
// switch, a text view with a hint, segments, a toast, a camera page). The delegate writes down
// what the system told it and polls every 15 seconds.
class SampleAppDelegate : public platform::ApplicationDelegate {
 public:
  bool didFinishLaunching(platform::Application& app, const nlohmann::json& options) override;
  void applicationDidBecomeActive(platform::Application&) override;
  void applicationWillResignActive(platform::Application&) override;
  void applicationDidEnterBackground(platform::Application&) override;
  void applicationWillEnterForeground(platform::Application&) override;
  void performFetch(platform::Application&,
                    std::function<void(platform::BackgroundFetchResult)> completion) override;
  bool openURLWithOptions(platform::Application&, const std::string& url,
                          const nlohmann::json& options) override;
  void didReceiveRemoteNotificationWithCompletion(
      platform::Application& app, const nlohmann::json& payload,
      std::function<void(platform::BackgroundFetchResult)> completion) override;

  std::vector<std::string> heard;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::TabBarController> tabs;
  platform::ScopedTimer poll;
  int polls = 0;
};

}  // namespace testsupport
