#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "home/news/NewsWebPage.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebView.h"

namespace platform {
class TabBarController;
}  // namespace platform

namespace varsk {

// A news or advert web page presented full screen over its opener, with its own bar: a back
// button, the title and a reload button. Opened from the launch screen (`isAds`), closing it
// brings up the tab shell instead of going back.
class NewsShowVC : public platform::ViewController, public platform::WebViewDelegate {
 public:
  // Whether a page address from outside (a push, an advert row) is one this page may load:
  // an http or https address.
  static bool isWebAddress(std::string_view url);

  const std::string& titleStr() const { return titleStr_; }
  void setTitleStr(std::string title) { titleStr_ = std::move(title); }
  const std::string& urlStr() const { return urlStr_; }
  void setUrlStr(std::string url) { urlStr_ = std::move(url); }
  const std::shared_ptr<platform::TabBarController>& tabBarVC() const { return tabBarVC_; }
  void setTabBarVC(std::shared_ptr<platform::TabBarController> tabBarVC) {
    tabBarVC_ = std::move(tabBarVC);
  }
  bool isAds() const { return isAds_; }
  void setIsAds(bool isAds) { isAds_ = isAds; }
  const std::shared_ptr<platform::WebView>& webView() const { return page_.webView(); }

  void viewDidLoad() override;
  void addSubViews();
  void leftBtnAction();
  void rightBtnAction();

  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoad(platform::WebView& webView, const std::string& error) override;

 private:
  void createBar();

  std::string titleStr_;
  std::string urlStr_;
  std::shared_ptr<platform::TabBarController> tabBarVC_;
  bool isAds_ = false;
  NewsWebPage page_;
};

}  // namespace varsk
