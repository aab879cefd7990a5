#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/WebPageLoader.h"

namespace platform {

class WebView;

enum class WebViewNavigationType {
  LinkClicked,
  FormSubmitted,
  BackForward,
  Reload,
  FormResubmitted,
  Other
};

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Asked before every load: the first, reloads, links the page follows, redirects.
  virtual bool webViewShouldStartLoad(WebView&, const URLRequest&, WebViewNavigationType) {
    return true;
  }
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void webViewDidFailLoad(WebView&, const std::string& /*error*/) {}
};

// An embedded web page. Pages are fetched with the page loader (HTTP by default); there is no
// script engine: the few scripts the app runs are answered from what the page is (see
// stringByEvaluatingJavaScript). A page moves on by itself through a meta refresh; links are
// followed with followLink(), as a tap on them would.
class WebView : public View {
 public:
  static constexpr const char* kCancelledError = "cancelled";
  static constexpr const char* kUnsupportedURLError = "unsupported URL";

  explicit WebView(const Rect& frame = {});
  ~WebView() override;

  void loadRequest(const URLRequest& request);
  void loadHTMLString(const std::string& html, const std::string& baseURL);
  void reload();
  void stopLoading();
  // The page shown before this one: loaded again (the delegate decides first), then the one
  // before it is next. Nothing when there is none.
  void goBack();
  bool canGoBack() const { return !backList_.empty(); }
  // The page follows a link (a tap on it, or its own navigation); the delegate decides first.
  // A relative address is taken against the page's.
  void followLink(const std::string& url,
                  WebViewNavigationType type = WebViewNavigationType::LinkClicked);

  bool isLoading() const { return loadId_ != 0; }
  const URLRequest& request() const { return request_; }
  const std::string& pageURL() const { return pageURL_; }
  const std::string& pageTitle() const { return pageTitle_; }
  const std::string& pageHTML() const { return pageHTML_; }
  long pageStatus() const { return pageStatus_; }
  // The page's text without its markup, and the addresses of its links.
  std::string pageText() const;
  std::vector<std::string> pageLinks() const;

  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
  const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setPageLoader(std::shared_ptr<WebPageLoader> loader) { loader_ = std::move(loader); }

  // "document.body.scrollHeight": the page's content height; "document.title": the page's
  // title; anything else: "".
  std::string stringByEvaluatingJavaScript(const std::string& script);
  // The content height a page reports, by its address (a setting tests and the console change).
  static void setContentHeight(const std::string& url, double height);
  static void clearContentHeights();
  // The setting for the page's address; else the height the page states, since nothing lays
  // pages out here (<meta name="content-height" content="1800">); else the view's height.
  double contentHeight() const;

  void layoutSubviews() override;
  void draw(BitmapContext& context) const override;

 private:
  void start(const URLRequest& request, WebViewNavigationType type);
  void finished(std::uint64_t id, const URLRequest& request, WebViewNavigationType type,
                const WebPageLoader::Result& result);
  // Shows a page and keeps the back list: a page reached by going back leaves it, a reload
  // keeps it, any other puts the page it replaces on it.
  void showPage(const URLRequest& request, WebViewNavigationType type, long status,
                const std::string& html);
  void cancelCurrent();
  std::shared_ptr<WebPageLoader> loader() const;

  std::shared_ptr<ScrollView> scrollView_;
  std::weak_ptr<WebViewDelegate> delegate_;
  std::shared_ptr<WebPageLoader> loader_;
  URLRequest request_;
  // The pages shown before the current one, oldest first, and the current one's request.
  std::vector<URLRequest> backList_;
  std::optional<URLRequest> shownRequest_;
  std::uint64_t loadId_ = 0;
  std::uint64_t loaderHandle_ = 0;
  std::uint64_t pageGeneration_ = 0;
  std::string pageURL_, pageTitle_, pageHTML_;
  long pageStatus_ = 0;
  std::optional<double> statedHeight_;
  bool scalesPageToFit_ = false;
};

// An address resolved against a base address ("/a" keeps the base's host; "b" its folder).
std::string resolveURL(const std::string& base, const std::string& relative);

}  // namespace platform
