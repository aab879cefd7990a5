#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Timer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/WebPageLoader.h"
#include "platform/web/PageAddress.h"
#include "platform/web/PageProcess.h"
#include "platform/web/PageUpdate.h"

namespace platform {

class Label;
struct LaidOutPage;
class WebPageView;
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
  // Asked before every load: the first, reloads, links the page follows, forms it sends,
  // redirects, and addresses of any other scheme (which are never fetched).
  virtual bool webViewShouldStartLoad(WebView&, const URLRequest&, WebViewNavigationType) {
    return true;
  }
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void webViewDidFailLoad(WebView&, const std::string& /*error*/) {}
};

// An embedded web page. Pages are fetched with the page loader (HTTP by default) and laid out
// in a page process of their own (PageProcess), which asks for the pictures and style sheets the
// page wants; the app fetches them with the same loader, keeps them (PageResources) and sends
// their sizes and texts to the process, which lays the page out again. The view shows the last
// page the process sent and draws it from its drawing list, never waiting for the process; the
// page shows once its style sheets are in (or after a short wait), and a load finishes once its
// pictures have come or failed. A process that dies or passes its limits fails the load, and
// the view says so in words, as it does for any failed load. No script runs: the few scripts the
// app runs are answered from the laid-out page (see stringByEvaluatingJavaScript). The page's
// form fields are real fields inside the page view; a tap on a link follows it, as followLink()
// does; a page moves on by itself through a meta refresh.
class WebView : public View {
 public:
  static constexpr const char* kCancelledError = "cancelled";
  static constexpr const char* kUnsupportedURLError = "unsupported URL";
  static constexpr const char* kPageTooLargeError = "page too large";
  // After a picture of the page, in describePage(), that the app refused for its size.
  static constexpr const char* kTooLargeToShow = " (too large to show)";
  static constexpr const char* kFormTooLongError = "form too long to send";
  // What the view says when a load fails and when its page process gives up.
  static constexpr const char* kLoadFailedText = "网页无法打开";
  static constexpr const char* kPageTooComplexText = "页面过于复杂，无法显示";
  // A meta refresh waits at least this long, and refreshes stop after this many in a row,
  // wherever they lead; the player's own load, reload or link starts the count again.
  static constexpr double kMinimumRefreshDelay = 1;
  static constexpr int kMaxRefreshesInARow = 3;
  // A page of more bytes fails to load: the engine would hold the app too long.
  static constexpr std::size_t kMaxPageBytes = 2u << 20;
  // A page scaled to fit is made no smaller than this.
  static constexpr double kMinimumPageScale = 0.25;
  // A page shows without the style sheets that have not come within this wait.
  static constexpr double kStyleSheetWait = 2;
  // The style sheets of one page, in bytes, at most; one past it counts as failed.
  static constexpr std::size_t kMaxStyleSheetBytes = 8u << 20;
  // A form sent by GET whose address would pass this fails instead: servers refuse it.
  static constexpr std::size_t kMaxFormURLBytes = 8192;

  explicit WebView(const Rect& frame = {});
  ~WebView() override;

  void loadRequest(const URLRequest& request);
  void loadHTMLString(const std::string& html, const std::string& baseURL);
  void reload();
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
  std::string pageTitle() const;
  const std::string& pageHTML() const { return pageHTML_; }
  long pageStatus() const { return pageStatus_; }
  // The text the player can read on the page, and the addresses of the links shown, in page
  // order (as `link N` numbers them).
  std::string pageText() const;
  std::vector<std::string> pageLinks() const;
  // What each link of pageLinks() reads, in the same order: its text, else its pictures' alt or
  // name.
  std::vector<std::string> pageLinkTexts() const;
  // The pictures the page shows, in page order, named as describePage names them, with their
  // frames in window points.
  struct PagePicture {
    std::string name;
    Rect frameInWindow;
  };
  std::vector<PagePicture> pagePictures() const;
  // The page's structure, one line a block, for what shows inside `visible` (window points):
  // see describePage() in platform/web.
  std::vector<std::string> describePage(const Rect& visible) const;

  // A page wider than the view is laid out at its own width and scaled down to fit it, unless it
  // asks for the device's width (a viewport meta tag): it then scrolls sideways.
  bool scalesPageToFit() const { return scalesPageToFit_; }
  void setScalesPageToFit(bool scales);
  // How much the page is scaled down to fit (1 when it is not).
  double pageScale() const;
  // How far the page goes on below `visible` (window points), and above it, in page points (0
  // when it ends inside); and where link N of pageLinks() is, in window points.
  double pageBelow(const Rect& visible) const;
  double pageAbove(const Rect& visible) const;
  std::optional<Rect> linkFrameInWindow(std::size_t index) const;
  const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setPageLoader(std::shared_ptr<WebPageLoader> loader) { loader_ = std::move(loader); }

  // "document.body.scrollHeight": the page's content height (as last laid out; a view whose
  // width changed has its page laid out again); "document.title": the page's title; anything
  // else: "".
  std::string stringByEvaluatingJavaScript(const std::string& script);
  // A content height for a page's address that overrides its layout (a setting tests change).
  static void setContentHeight(const std::string& url, double height);
  // Forgets the settings and the cached pictures and style sheets.
  static void clearContentHeights();
  // The setting for the page's address; else the height of the page as last laid out (0 with
  // no page).
  double contentHeight() const;

  void layoutSubviews() override;

 private:
  struct Field;
  class FieldEvents;

  void start(const URLRequest& request, WebViewNavigationType type, bool refresh = false);
  void finished(std::uint64_t id, const URLRequest& request, WebViewNavigationType type,
                const WebPageLoader::Result& result);
  // Shows a page and keeps the back list: a page reached by going back leaves it, a reload
  // keeps it, any other puts the page it replaces on it.
  void showPage(const URLRequest& request, WebViewNavigationType type, long status,
                const std::string& html);
  // The load fails before any page is shown; the view says why.
  void failLoad(const std::string& error);
  // A link to a part of the page shown: scrolls there without a load. False when the link
  // leads elsewhere.
  bool scrollToFragment(const URLRequest& request, WebViewNavigationType type);

  // The page process: what it is to be told next, sent once it is not busy.
  PageUpdate::Layout currentLayout() const;
  void relayoutIfNeeded();
  void flush();
  void laidOut(std::shared_ptr<const LaidOutPage> page);
  void processFailed(const PageProcess::Failure& failure);
  // Shows a page the process laid out.
  void show(std::shared_ptr<const LaidOutPage> page);
  bool waitsForStyleSheets() const;
  // Sizes the page view and the scroll view's content to the page at its scale.
  void placePageView();
  void updateFields();
  void clearPage();
  void showNotice(const std::string& words, const std::string& why);
  void hideNotice();

  void fetchResource(const std::string& url, bool styleSheet);
  void resourceArrived(std::uint64_t generation, const std::string& url, bool styleSheet,
                       const WebPageLoader::Result& result);
  // Once the page and what it asked for are there and laid out: the delegate hears of it, and
  // a refresh is set off.
  void finishWhenComplete();
  void scheduleRefresh();
  void cancelCurrent();
  std::shared_ptr<WebPageLoader> loader() const;

  void submit(int form, const Field* submitter);
  void fieldTapped(std::size_t index);
  std::string describeField(std::size_t index) const;

  std::shared_ptr<ScrollView> scrollView_;
  std::shared_ptr<WebPageView> pageView_;
  std::shared_ptr<Label> notice_;
  std::shared_ptr<FieldEvents> fieldEvents_;
  std::weak_ptr<WebViewDelegate> delegate_;
  std::shared_ptr<WebPageLoader> loader_;
  URLRequest request_;
  // The pages shown before the current one, oldest first, and the current one's request.
  std::vector<URLRequest> backList_;
  std::optional<URLRequest> shownRequest_;
  std::uint64_t loadId_ = 0;
  std::uint64_t loaderHandle_ = 0;
  std::uint64_t pageGeneration_ = 0;
  std::string pageURL_, pageHTML_;
  long pageStatus_ = 0;
  bool scalesPageToFit_ = false;

  std::unique_ptr<PageProcess> process_;
  // The page shown, and one laid out that waits for its style sheets.
  std::shared_ptr<const LaidOutPage> page_, held_;
  PageUpdate pending_;
  std::optional<PageUpdate::Layout> sentLayout_;
  std::size_t styleSheetBytes_ = 0;
  ScopedTimer styleWait_;
  bool styleWaitOver_ = false;
  std::vector<Field> fields_;
  // Pictures and style sheets of the page being fetched (by address, with the loader's handle)
  // and those that failed.
  std::map<std::string, std::uint64_t> fetching_;
  std::set<std::string> fetchingStyleSheets_;
  std::set<std::string> failed_;
  // The names of the page's pictures refused for their size, as the page names its pictures.
  std::set<std::string> tooLarge_;
  // Refreshes in a row, wherever they led.
  int refreshesInARow_ = 0;
  bool loadIsRefresh_ = false;
  std::map<std::string, std::uint64_t> fetchIds_;
};

}  // namespace platform
