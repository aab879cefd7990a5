#pragma once

#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "home/news/NewsWebPage.h"
#include "platform/ui/WebView.h"

namespace varsk {

// The web page of a news or video item, pushed onto a tab's stack: the item's title in the bar,
// a back button and a reload button.
class NewsAndVideoDetailVC : public BaseNavigationViewController, public platform::WebViewDelegate {
 public:
  static constexpr const char* kBackImage = "back.png";
  static constexpr const char* kReloadImage = "navRefresh.png";

  const std::string& titleStr() const { return titleStr_; }
  void setTitleStr(std::string title) { titleStr_ = std::move(title); }
  const std::string& urlStr() const { return urlStr_; }
  void setUrlStr(std::string url) { urlStr_ = std::move(url); }
  const std::shared_ptr<platform::WebView>& webView() const { return page_.webView(); }

  void viewDidLoad() override;
  void addSubViews();
  void rightBtnAction(platform::BarButtonItem& sender) override;

  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoad(platform::WebView& webView, const std::string& error) override;

 private:
  std::string titleStr_;
  std::string urlStr_;
  NewsWebPage page_;
};

}  // namespace varsk
