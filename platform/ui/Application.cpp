#include "platform/ui/Application.h"

#include <algorithm>
#include <cctype>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/services/ApplicationLink.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/services/sound/PhoneDialer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform {

using Json = nlohmann::json;

bool ApplicationDelegate::openURLWithOptions(Application& app, const std::string& url,
                                             const Json& options) {
  std::string source;
  Json annotation;
  if (options.is_object()) {
    if (options.contains(kLaunchOptionsSourceApplicationKey) &&
        options[kLaunchOptionsSourceApplicationKey].is_string())
      source = options[kLaunchOptionsSourceApplicationKey].get<std::string>();
    annotation = options.value("annotation", Json());
  }
  return openURLFromSource(app, url, source, annotation);
}

bool ApplicationDelegate::openURLFromSource(Application& app, const std::string& url,
                                            const std::string&, const Json&) {
  return handleOpenURL(app, url);
}

void ApplicationDelegate::didReceiveRemoteNotificationWithCompletion(
    Application& app, const Json& payload, std::function<void(BackgroundFetchResult)> completion) {
  didReceiveRemoteNotification(app, payload);
  completion(BackgroundFetchResult::NoData);
}

void ApplicationDelegate::handleActionForRemoteNotificationWithResponse(
    Application& app, const std::string& identifier, const Json& payload, const Json&,
    std::function<void()> completion) {
  handleActionForRemoteNotification(app, identifier, payload, std::move(completion));
}

void ApplicationDelegate::handleActionForLocalNotificationWithResponse(
    Application& app, const std::string& identifier, const LocalNotification& notification,
    const Json&, std::function<void()> completion) {
  handleActionForLocalNotification(app, identifier, notification, std::move(completion));
}

namespace {

std::unique_ptr<Application>& slot() {
  static std::unique_ptr<Application> app;
  return app;
}

std::string schemeOf(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos) return {};
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return scheme;
}

// A callback the delegate must call once; a second call is a fault of the delegate.
template <class... Args>
std::function<void(Args...)> once(std::function<void(Args...)> done, const char* what) {
  auto called = std::make_shared<bool>(false);
  return [done = std::move(done), called, what](Args... args) {
    if (*called) {
      log(std::string(what) + ": completion called more than once");
      return;
    }
    *called = true;
    if (done) done(args...);
  };
}

void warnScreens(ViewController* vc) {
  if (!vc) return;
  if (vc->isViewLoaded()) vc->didReceiveMemoryWarning();
  for (const auto& c : vc->childViewControllers()) warnScreens(c.get());
  warnScreens(vc->presentedViewController().get());
}

}  // namespace

// Passes what the services hand over on to the application and its delegate.
class Application::Link : public ApplicationLink {
 public:
  explicit Link(Application& app) : app_(app) {}
  void didRegisterForRemoteNotifications(const std::string& token) override {
    if (app_.delegate_) app_.delegate_->didRegisterForRemoteNotifications(app_, token);
  }
  void didFailToRegisterForRemoteNotifications(const std::string& error) override {
    if (app_.delegate_) app_.delegate_->didFailToRegisterForRemoteNotifications(app_, error);
  }
  void didRegisterUserNotificationSettings(const UserNotificationSettings& settings) override {
    if (app_.delegate_) app_.delegate_->didRegisterUserNotificationSettings(app_, settings);
  }
  void didReceiveRemoteNotification(const Json& payload, bool byTap) override {
    app_.receiveRemoteNotification(payload, byTap);
  }
  void didReceiveLocalNotification(const LocalNotification& notification) override {
    app_.receiveLocalNotification(notification);
  }
  void handleRemoteNotificationAction(const std::string& identifier, const Json& payload) override {
    app_.handleRemoteNotificationAction(identifier, payload);
  }
  void handleLocalNotificationAction(const std::string& identifier,
                                     const LocalNotification& notification) override {
    app_.handleLocalNotificationAction(identifier, notification);
  }
  bool openURL(const std::string& url, const std::string& sourceApplication) override {
    return app_.openURLFromApplication(url, sourceApplication);
  }

 private:
  Application& app_;
};

Application& Application::shared() {
  auto& app = slot();
  if (!app) app.reset(new Application());
  return *app;
}

void Application::resetShared() { slot().reset(new Application()); }

Application::Application() : link_(std::make_shared<Link>(*this)) {
  for (const char* s :
       {"tel", "telprompt", "sms", "mailto", "http", "https", "itms", "itms-apps", "itms-services"})
    schemes_[s] = true;
  ApplicationLink::install(link_);
}

int Application::main(int argc, char** argv,
                      const std::function<std::shared_ptr<ApplicationDelegate>()>& makeDelegate) {
  Sandbox::setUpFromArguments(argc, argv);
  if (RunLoop::main().isManual()) RunLoop::main().useSystemClock();
  auto& app = shared();
  app.launch(makeDelegate ? makeDelegate() : nullptr);
  RunLoop::main().run();
  app.terminate();
  // Screens, and what timers and pending tasks hold, go while the singletons they talk to still
  // live, not during static teardown.
  resetShared();
  RunLoop::main().releasePending();
  return 0;
}

bool Application::launch(std::shared_ptr<ApplicationDelegate> delegate, const Json& launchOptions) {
  delegate_ = std::move(delegate);
  launched_ = true;
  state_ = ApplicationState::Inactive;
  bool result = delegate_ ? delegate_->didFinishLaunching(*this, launchOptions) : true;
  becomeActive();
  return result;
}

std::shared_ptr<Window> Application::keyWindow() const { return Window::keyWindow(); }

void Application::resignActive() {
  if (state_ != ApplicationState::Active) return;
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->applicationWillResignActive(*this);
}

void Application::becomeActive() {
  if (state_ == ApplicationState::Active) return;
  state_ = ApplicationState::Active;
  if (delegate_) delegate_->applicationDidBecomeActive(*this);
}

void Application::enterBackground() {
  if (state_ == ApplicationState::Background) return;
  resignActive();
  state_ = ApplicationState::Background;
  if (delegate_) delegate_->applicationDidEnterBackground(*this);
}

void Application::enterForeground() {
  if (state_ != ApplicationState::Background) return;
  state_ = ApplicationState::Inactive;
  if (delegate_) delegate_->applicationWillEnterForeground(*this);
  becomeActive();
}

void Application::terminate() {
  if (delegate_) delegate_->applicationWillTerminate(*this);
}

void Application::performBackgroundFetch(std::function<void(BackgroundFetchResult)> done) {
  auto completion = once<BackgroundFetchResult>(std::move(done), "performFetch");
  if (!delegate_) {
    completion(BackgroundFetchResult::NoData);
    return;
  }
  delegate_->performFetch(*this, completion);
}

bool Application::openURLFromApplication(const std::string& url,
                                         const std::string& sourceApplication) {
  // Coming back from another application: in front, inactive while the URL is handled.
  if (state_ == ApplicationState::Background) {
    state_ = ApplicationState::Inactive;
    if (delegate_) delegate_->applicationWillEnterForeground(*this);
  } else if (state_ == ApplicationState::Active) {
    resignActive();
  }
  Json options = {{kLaunchOptionsSourceApplicationKey, sourceApplication}, {"annotation", nullptr}};
  bool handled = delegate_ ? delegate_->openURLWithOptions(*this, url, options) : false;
  becomeActive();
  return handled;
}

void Application::receiveRemoteNotification(const Json& payload, bool tapped,
                                            std::function<void(BackgroundFetchResult)> done) {
  auto completion = once<BackgroundFetchResult>(std::move(done), "didReceiveRemoteNotification");
  if (tapped) {
    if (state_ == ApplicationState::Background) {
      state_ = ApplicationState::Inactive;
      if (delegate_) delegate_->applicationWillEnterForeground(*this);
    } else if (state_ == ApplicationState::Active) {
      resignActive();
    }
  }
  if (delegate_)
    delegate_->didReceiveRemoteNotificationWithCompletion(*this, payload, completion);
  else
    completion(BackgroundFetchResult::NoData);
  if (tapped) becomeActive();
}

void Application::handleRemoteNotificationAction(const std::string& identifier, const Json& payload,
                                                 std::function<void()> done) {
  auto completion = once<>(std::move(done), "handleActionForRemoteNotification");
  if (delegate_)
    delegate_->handleActionForRemoteNotificationWithResponse(*this, identifier, payload,
                                                             Json::object(), completion);
  else
    completion();
}

void Application::receiveLocalNotification(const LocalNotification& notification) {
  if (delegate_) delegate_->didReceiveLocalNotification(*this, notification);
}

void Application::handleLocalNotificationAction(const std::string& identifier,
                                                const LocalNotification& notification,
                                                std::function<void()> done) {
  auto completion = once<>(std::move(done), "handleActionForLocalNotification");
  if (delegate_)
    delegate_->handleActionForLocalNotificationWithResponse(*this, identifier, notification,
                                                            Json::object(), completion);
  else
    completion();
}

void Application::simulateMemoryWarning() {
  if (delegate_) delegate_->applicationDidReceiveMemoryWarning(*this);
  if (auto w = keyWindow()) warnScreens(w->rootViewController().get());
}

void Application::setStatusBarStyle(StatusBarStyle style, bool) { statusBarStyle_ = style; }

bool Application::openURL(const std::string& url) {
  opened_.push_back(url);
  if (PhoneDialer::isTelephoneURL(url)) return PhoneDialer::openURL(url, false);
  bool can = canOpenURL(url);
  // Only the scheme: an address may carry a ticket.
  log("openURL " + schemeOf(url) + ":" + (can ? "" : " (nothing opens it)"));
  return can;
}

bool Application::canOpenURL(const std::string& url) const {
  auto it = schemes_.find(schemeOf(url));
  return it != schemes_.end() && it->second;
}

void Application::setCanOpenScheme(const std::string& scheme, bool can) {
  std::string s = scheme;
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  schemes_[s] = can;
}

void Application::registerUserNotificationSettings(const UserNotificationSettings& settings) {
  RemoteNotifications::shared().registerUserNotificationSettings(settings);
}

UserNotificationSettings Application::currentUserNotificationSettings() const {
  return RemoteNotifications::shared().currentUserNotificationSettings();
}

void Application::registerForRemoteNotificationTypes(int types) {
  registeredRemote_ = true;
  RemoteNotifications::shared().registerForRemoteNotificationTypes(types);
}

int Application::enabledRemoteNotificationTypes() const {
  return RemoteNotifications::shared().enabledRemoteNotificationTypes();
}

void Application::registerForRemoteNotifications() {
  registeredRemote_ = true;
  RemoteNotifications::shared().registerForRemoteNotifications();
}

void Application::scheduleLocalNotification(const LocalNotification& notification) {
  RemoteNotifications::shared().scheduleLocalNotification(notification);
}

std::vector<LocalNotification> Application::scheduledLocalNotifications() const {
  return RemoteNotifications::shared().scheduledLocalNotifications();
}

void Application::cancelAllLocalNotifications() {
  RemoteNotifications::shared().cancelAllLocalNotifications();
}

}  // namespace platform
