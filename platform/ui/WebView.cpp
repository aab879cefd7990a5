#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpFormat.h"
#include "platform/services/sound/PhoneDialer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebPageView.h"
#include "platform/ui/Window.h"
#include "platform/web/LaidOutPage.h"
#include "platform/web/PageResources.h"
#include "platform/web/PageSource.h"

namespace platform {

namespace {

std::map<std::string, double>& contentHeights() {
  static std::map<std::string, double> heights;
  return heights;
}

std::uint64_t nextLoadId() {
  static std::uint64_t id = 0;
  return ++id;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

bool isOk(const WebPageLoader::Result& result) {
  return result.ok && result.status >= 200 && result.status < 300;
}

}  // namespace

// One form field of the page and the view the player uses for it.
struct WebView::Field {
  LaidOutPage::Field page;
  std::shared_ptr<View> view;
  int selected = 0;
  bool checked = false;

  bool isTextField() const {
    const auto& k = page.kind;
    return k != "hidden" && k != "checkbox" && k != "submit" && k != "reset" && k != "button" &&
           k != "select" && k != "textarea";
  }
  bool isButton() const {
    return page.kind == "submit" || page.kind == "reset" || page.kind == "button";
  }
  std::string currentValue() const {
    if (isTextField()) return static_cast<const TextField&>(*view).text();
    if (page.kind == "textarea") return static_cast<const TextView&>(*view).text();
    if (page.kind == "select")
      return page.options.empty() ? "" : page.options[static_cast<std::size_t>(selected)].second;
    return page.value;
  }
};

// The return key of the page's fields and the choice of a select's sheet.
class WebView::FieldEvents : public TextFieldDelegate, public ActionSheetDelegate {
 public:
  explicit FieldEvents(WebView& web) : web_(web) {}
  bool textFieldShouldReturn(TextField& field) override {
    // A return in a field sends its form, as a browser's does.
    for (const auto& f : web_.fields_)
      if (f.view.get() == &field) {
        field.resignFirstResponder();
        if (f.page.form >= 0) web_.submit(f.page.form, nullptr);
        break;
      }
    return true;
  }
  void actionSheetClickedButton(ActionSheet& sheet, int index) override {
    const auto at = static_cast<std::size_t>(sheet.tag());
    if (at >= web_.fields_.size() || index < 0) return;
    auto& field = web_.fields_[at];
    if (static_cast<std::size_t>(index) >= field.page.options.size()) return;
    field.selected = index;
    static_cast<Button&>(*field.view)
        .setTitle(field.page.options[static_cast<std::size_t>(index)].first);
  }

 private:
  WebView& web_;
};

WebView::WebView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::whiteColor());
  scrollView_ = make<ScrollView>(bounds());
  addSubview(scrollView_);
  pageView_ = make<WebPageView>(Rect(0, 0, bounds().width(), bounds().height()));
  scrollView_->addSubview(pageView_);
  notice_ = make<Label>(bounds());
  notice_->setNumberOfLines(0);
  notice_->setTextAlignment(TextAlignment::Center);
  notice_->setFont(Font::system(15));
  notice_->setTextColor(Color::darkGray());
  notice_->setHidden(true);
  addSubview(notice_);
  fieldEvents_ = std::make_shared<FieldEvents>(*this);
  pageView_->setTapHandler([this](Point p) {
    if (!page_) return;
    auto keep = weak_from_this().lock();
    if (auto link = page_->linkAt(p)) followLink(page_->links[*link].url);
  });
  // A picture the cache let go is fetched again, after the drawing that missed it.
  pageView_->setPictureSource([this](const std::string& url) -> ImagePtr {
    if (auto picture = PageResources::shared().picture(url)) return *picture;
    std::weak_ptr<View> weak = weak_from_this();
    const std::uint64_t generation = pageGeneration_;
    dispatchMain([weak, url, generation] {
      auto self = std::static_pointer_cast<WebView>(weak.lock());
      if (self && self->pageGeneration_ == generation) self->fetchResource(url, false);
    });
    return nullptr;
  });
}

WebView::~WebView() {
  if (loadId_ != 0 && loaderHandle_ != 0) loader()->cancel(loaderHandle_);
  for (const auto& [url, handle] : fetching_) loader()->cancel(handle);
}

std::shared_ptr<WebPageLoader> WebView::loader() const {
  return loader_ ? loader_ : WebPageLoader::shared();
}

void WebView::loadRequest(const URLRequest& request) {
  start(request, WebViewNavigationType::Other);
}

void WebView::reload() {
  if (request_.url.empty()) return;
  start(request_, WebViewNavigationType::Reload);
}

void WebView::followLink(const std::string& url, WebViewNavigationType type) {
  URLRequest r;
  r.url = resolveURL(page_ ? page_->baseURL : pageURL_.empty() ? request_.url : pageURL_, url);
  r.timeoutSeconds = request_.timeoutSeconds;
  start(r, type);
}

void WebView::goBack() {
  if (backList_.empty()) return;
  start(backList_.back(), WebViewNavigationType::BackForward);
}

void WebView::cancelCurrent() {
  for (const auto& [url, handle] : fetching_) loader()->cancel(handle);
  fetching_.clear();
  fetchingStyleSheets_.clear();
  fetchIds_.clear();
  if (loadId_ == 0) return;
  auto keep = weak_from_this().lock();
  loadId_ = 0;
  if (loaderHandle_ != 0) loader()->cancel(loaderHandle_);
  loaderHandle_ = 0;
  if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, kCancelledError);
}

void WebView::start(const URLRequest& request, WebViewNavigationType type, bool refresh) {
  auto keep = weak_from_this().lock();
  if (auto d = delegate_.lock(); d && !d->webViewShouldStartLoad(*this, request, type)) return;
  if (scrollToFragment(request, type)) return;
  const std::string scheme = urlScheme(request.url);
  if (scheme == "about") {
    cancelCurrent();
    request_ = request;
    loadId_ = nextLoadId();
    loadIsRefresh_ = false;
    showPage(request, type, 200, "");
    return;
  }
  if (scheme != "http" && scheme != "https") {
    // Never fetched: no script runs, and the phone hands any other scheme to what opens it
    // (the system asks the player before it dials); the page stays.
    if (scheme == "javascript") return;
    if (PhoneDialer::isTelephoneURL(request.url)) {
      PhoneDialer::openURL(request.url, true);
      return;
    }
    if (Application::shared().openURL(request.url)) return;
    if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, kUnsupportedURLError);
    return;
  }
  cancelCurrent();
  hideNotice();
  request_ = request;
  const std::uint64_t id = nextLoadId();
  loadId_ = id;
  loadIsRefresh_ = refresh;
  if (auto d = delegate_.lock()) d->webViewDidStartLoad(*this);
  if (loadId_ != id) return;
  std::weak_ptr<View> weak = weak_from_this();
  loaderHandle_ =
      loader()->load(request, [weak, id, request, type](const WebPageLoader::Result& r) {
        if (auto self = std::static_pointer_cast<WebView>(weak.lock()))
          self->finished(id, request, type, r);
      });
}

void WebView::finished(std::uint64_t id, const URLRequest& request, WebViewNavigationType type,
                       const WebPageLoader::Result& result) {
  if (id != loadId_) return;
  auto keep = weak_from_this().lock();
  loaderHandle_ = 0;
  auto d = delegate_.lock();
  if (!result.ok) {
    failLoad(result.error);
    return;
  }
  // A redirect is a load of its own for the delegate to allow; it comes to light only once the
  // reply arrives, so a refused one shows nothing.
  if (!result.url.empty() && result.url != request.url && d) {
    URLRequest redirected = request;
    redirected.url = result.url;
    redirected.httpMethod = "GET";
    redirected.formFields.clear();
    if (!d->webViewShouldStartLoad(*this, redirected, WebViewNavigationType::Other)) {
      loadId_ = 0;
      d->webViewDidFailLoad(*this, kCancelledError);
      return;
    }
  }
  if (result.body.size() > kMaxPageBytes) {
    failLoad(kPageTooLargeError);
    return;
  }
  URLRequest shown = request;
  if (!result.url.empty()) shown.url = result.url;
  showPage(shown, type, result.status,
           PageSource::toUTF8(result.body, PageSource::charsetOf(result.body, result.contentType)));
}

void WebView::failLoad(const std::string& error) {
  auto keep = weak_from_this().lock();
  loadId_ = 0;
  showNotice(kLoadFailedText, error);
  if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, error);
}

void WebView::showNotice(const std::string& words, const std::string& why) {
  notice_->setText(why.empty() ? words : words + "\n(" + why + ")");
  notice_->setHidden(false);
  notice_->setFrame(bounds().inset({16, 16, 16, 16}));
  bringSubviewToFront(notice_.get());
}

void WebView::hideNotice() { notice_->setHidden(true); }

bool WebView::scrollToFragment(const URLRequest& request, WebViewNavigationType type) {
  // Only a link or the page's own navigation to its own address with another fragment.
  if (!page_ || request.httpMethod != "GET" || isLoading() ||
      (type != WebViewNavigationType::LinkClicked && type != WebViewNavigationType::Other))
    return false;
  const auto hash = request.url.find('#');
  if (hash == std::string::npos) return false;
  const std::string here = pageURL_.substr(0, pageURL_.find('#'));
  if (request.url.compare(0, hash, here) != 0 || hash != here.size()) return false;
  // A fragment that does not decode (a stray "%", bytes that are not UTF-8) is matched as written.
  const std::string written = request.url.substr(hash + 1);
  const std::string fragment = percentDecode(written).value_or(written);
  double top = 0;
  if (!fragment.empty() && lower(fragment) != "top") {
    std::optional<double> target;
    for (const auto* places : {&page_->ids, &page_->names}) {
      for (const auto& [name, at] : *places)
        if (name == fragment) {
          target = at;
          break;
        }
      if (target) break;
    }
    // A fragment naming nothing leaves the page where it is, as a browser does.
    if (!target) return true;
    top = *target;
  }
  pageURL_ = here + "#" + written;
  // Its own scroll view brings that part to the top, and the scroll views around it when the
  // web view is as tall as its page.
  for (View* v = scrollView_.get(); v; v = v->superview()) {
    auto* scroll = dynamic_cast<ScrollView*>(v);
    if (!scroll) continue;
    const double target = pageView_->convertPointToWindow({0, top}).y;
    const double shownTop = scroll->convertPointToWindow(scroll->contentOffset()).y;
    const double y = std::clamp(scroll->contentOffset().y + target - shownTop,
                                scroll->minimumContentOffset().y, scroll->maximumContentOffset().y);
    scroll->setContentOffset({scroll->contentOffset().x, y});
  }
  return true;
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  cancelCurrent();
  hideNotice();
  request_ = URLRequest();
  request_.url = baseURL;
  loadId_ = nextLoadId();
  loadIsRefresh_ = false;
  if (auto d = delegate_.lock()) d->webViewDidStartLoad(*this);
  if (loadId_ == 0) return;
  if (html.size() > kMaxPageBytes) {
    failLoad(kPageTooLargeError);
    return;
  }
  showPage(request_, WebViewNavigationType::Other, 200, html);
}

void WebView::showPage(const URLRequest& request, WebViewNavigationType type, long status,
                       const std::string& html) {
  if (type == WebViewNavigationType::BackForward) {
    if (!backList_.empty()) backList_.pop_back();
  } else if (type != WebViewNavigationType::Reload && shownRequest_) {
    backList_.push_back(*shownRequest_);
  }
  refreshesInARow_ = loadIsRefresh_ ? refreshesInARow_ + 1 : 0;
  shownRequest_ = request;
  ++pageGeneration_;
  pageURL_ = request.url;
  pageStatus_ = status;
  pageHTML_ = html;
  failed_.clear();
  tooLarge_.clear();
  clearPage();
  // A new page shows from its top.
  scrollView_->setContentOffset(scrollView_->minimumContentOffset());
  if (html.empty()) {
    // Nothing to lay out: no process for it.
    auto blank = std::make_shared<LaidOutPage>();
    blank->width = blank->contentWidth = bounds().width();
    blank->baseURL = pageURL_;
    show(blank);
    finishWhenComplete();
    return;
  }
  // Each page has a process of its own; the last one's ends with it.
  std::weak_ptr<View> weak = weak_from_this();
  process_ = std::make_unique<PageProcess>(
      [weak](std::shared_ptr<const LaidOutPage> page) {
        if (auto self = std::static_pointer_cast<WebView>(weak.lock()))
          self->laidOut(std::move(page));
      },
      [weak](const PageProcess::Failure& failure) {
        if (auto self = std::static_pointer_cast<WebView>(weak.lock()))
          self->processFailed(failure);
      });
  pending_.page = PageUpdate::Page{html, pageURL_};
  pending_.layout = currentLayout();
  flush();
}

void WebView::clearPage() {
  process_.reset();
  page_.reset();
  held_.reset();
  pending_ = PageUpdate();
  sentLayout_.reset();
  styleSheetBytes_ = 0;
  styleWait_.reset();
  styleWaitOver_ = false;
  pageView_->setPage(nullptr);
  for (const auto& f : fields_)
    if (f.view) f.view->removeFromSuperview();
  fields_.clear();
  placePageView();
}

PageUpdate::Layout WebView::currentLayout() const {
  return {bounds().width(), bounds().height(), scalesPageToFit_, kMinimumPageScale};
}

void WebView::relayoutIfNeeded() {
  if (!process_) return;
  const auto wanted = currentLayout();
  // Only the width changes the layout (and whether it scales): a view stretched to its page's
  // height keeps its page.
  const auto& known = pending_.layout ? pending_.layout : sentLayout_;
  if (known && known->width == wanted.width && known->scalesToFit == wanted.scalesToFit) return;
  pending_.layout = wanted;
  flush();
}

void WebView::flush() {
  if (!process_ || process_->awaiting() || pending_.empty()) return;
  PageUpdate update = std::move(pending_);
  pending_ = PageUpdate();
  if (update.layout) sentLayout_ = update.layout;
  process_->send(update);
}

void WebView::laidOut(std::shared_ptr<const LaidOutPage> page) {
  auto keep = weak_from_this().lock();
  for (const auto& url : page->wantedStyleSheets) fetchResource(url, true);
  for (const auto& url : page->wantedPictures) fetchResource(url, false);
  if (waitsForStyleSheets()) {
    held_ = std::move(page);
    if (!styleWait_.isValid()) {
      std::weak_ptr<View> weak = weak_from_this();
      styleWait_ = ScopedTimer::scheduled(kStyleSheetWait, false, [weak](Timer&) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return;
        self->styleWaitOver_ = true;
        if (self->held_) self->show(std::move(self->held_));
        self->finishWhenComplete();
      });
    }
  } else {
    show(std::move(page));
  }
  flush();
  finishWhenComplete();
}

bool WebView::waitsForStyleSheets() const {
  // Only before the page first shows: later ones restyle a page already there.
  return !page_ && !styleWaitOver_ &&
         (!fetchingStyleSheets_.empty() || !pending_.styleSheets.empty());
}

void WebView::show(std::shared_ptr<const LaidOutPage> page) {
  held_.reset();
  page_ = std::move(page);
  pageView_->setPage(page_);
  updateFields();
  placePageView();
}

void WebView::processFailed(const PageProcess::Failure& failure) {
  auto keep = weak_from_this().lock();
  process_.reset();
  pending_ = PageUpdate();
  for (const auto& [url, handle] : fetching_) loader()->cancel(handle);
  fetching_.clear();
  fetchingStyleSheets_.clear();
  fetchIds_.clear();
  if (held_) show(std::move(held_));
  const std::string why = failure.describe();
  showNotice(failure.pastALimit() ? kPageTooComplexText : kLoadFailedText, why);
  if (loadId_ == 0) return;
  loadId_ = 0;
  if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, why);
}

void WebView::updateFields() {
  const auto& shown = page_ ? page_->fields : std::vector<LaidOutPage::Field>();
  bool same = shown.size() == fields_.size();
  for (std::size_t i = 0; same && i < shown.size(); ++i)
    same = shown[i].kind == fields_[i].page.kind && shown[i].name == fields_[i].page.name;
  // What the player put in survives the page being laid out again (its style sheets came).
  std::vector<Field> before;
  if (!same) {
    before = std::move(fields_);
    fields_.clear();
    for (const auto& f : before)
      if (f.view) f.view->removeFromSuperview();
  }
  for (std::size_t index = 0; index < shown.size(); ++index) {
    if (same) {
      auto& f = fields_[index];
      f.page.frame = shown[index].frame;
      f.page.shown = shown[index].shown;
      if (f.view) {
        f.view->setFrame(f.page.frame);
        f.view->setHidden(!f.page.shown);
      }
      continue;
    }
    Field f;
    f.page = shown[index];
    f.selected = f.page.selected;
    f.checked = f.page.checked;
    const Field* old = index < before.size() && before[index].page.kind == f.page.kind &&
                               before[index].page.name == f.page.name
                           ? &before[index]
                           : nullptr;
    const bool disabled = f.page.disabled;
    const Font font = Font::system(f.page.fontSize);
    if (f.isTextField()) {
      auto field = make<TextField>();
      field->setPlaceholder(f.page.placeholder);
      field->setText(old ? old->currentValue() : f.page.value);
      field->setSecureTextEntry(f.page.kind == "password");
      if (f.page.kind == "number") field->setKeyboardType(KeyboardType::NumberPad);
      if (f.page.kind == "tel") field->setKeyboardType(KeyboardType::PhonePad);
      if (f.page.kind == "email") field->setKeyboardType(KeyboardType::EmailAddress);
      field->setFont(font);
      field->setTextColor(f.page.color);
      field->setDelegate(fieldEvents_);
      field->setEnabled(!disabled);
      f.view = field;
    } else if (f.page.kind == "textarea") {
      auto text = make<TextView>();
      text->setText(old ? old->currentValue() : f.page.value);
      text->setFont(font);
      text->setTextColor(f.page.color);
      text->setBackgroundColor(Color::clear());
      text->setEditable(!disabled);
      f.view = text;
    } else if (f.page.kind == "select") {
      if (old) f.selected = old->selected;
      auto button = make<Button>();
      if (!f.page.options.empty())
        button->setTitle(f.page.options[static_cast<std::size_t>(f.selected)].first);
      button->setTitleColor(f.page.color);
      button->titleLabel()->setFont(font);
      button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
      button->setEnabled(!disabled);
      button->addTarget(kControlEventTouchUpInside,
                        [this, index](Control&) { fieldTapped(index); });
      f.view = button;
    } else if (f.page.kind == "checkbox") {
      if (old) f.checked = old->checked;
      auto box = make<Button>();
      box->setTitle("", kControlStateNormal);
      box->setTitle("✓", kControlStateSelected);
      box->setTitleColor(f.page.color);
      box->titleLabel()->setFont(font);
      box->setSelected(f.checked);
      box->setEnabled(!disabled);
      box->addTarget(kControlEventTouchUpInside, [this, index](Control&) { fieldTapped(index); });
      f.view = box;
    } else if (f.isButton()) {
      // The page draws the button; this takes its taps and carries its text.
      auto button = make<Button>();
      button->setTitle(f.page.buttonText);
      button->setTitleColor(Color::clear());
      button->setEnabled(!disabled);
      button->addTarget(kControlEventTouchUpInside,
                        [this, index](Control&) { fieldTapped(index); });
      f.view = button;
    }
    if (f.view) {
      f.view->setAccessibilityLabel(!f.page.label.empty() ? f.page.label : f.page.name);
      f.view->setAccessibilityIdentifier(f.page.name);
      f.view->setFrame(f.page.frame);
      f.view->setHidden(!f.page.shown);
      pageView_->addSubview(f.view);
    }
    fields_.push_back(std::move(f));
  }
}

void WebView::setScalesPageToFit(bool scales) {
  if (scales == scalesPageToFit_) return;
  scalesPageToFit_ = scales;
  relayoutIfNeeded();
}

double WebView::pageScale() const { return page_ ? page_->scale : 1; }

void WebView::placePageView() {
  const double scale = pageScale();
  // A page that fits takes the view's width; a wider one (scaled down, or laid out at the
  // device's width) its own, and scrolls sideways past the view.
  const double width = page_ && (scale < 1 || page_->contentWidth > page_->width)
                           ? page_->contentWidth
                           : bounds().width();
  const double height = contentHeight();
  // The page view keeps page points inside; its transform scales them to the view's.
  pageView_->setTransform(AffineTransform::scale(scale, scale));
  pageView_->setBounds(Rect(0, 0, width, std::max(height, bounds().height() / scale)));
  pageView_->setCenter(
      {width * scale / 2, std::max(height, bounds().height() / scale) * scale / 2});
  scrollView_->setContentSize({width * scale, height * scale});
}

void WebView::fetchResource(const std::string& url, bool styleSheet) {
  if (fetching_.count(url) || failed_.count(url)) return;
  // What the app has kept goes to the process at once.
  if (styleSheet) {
    if (auto sheet = PageResources::shared().styleSheet(url)) {
      if (styleSheetBytes_ + sheet->size() <= kMaxStyleSheetBytes) {
        styleSheetBytes_ += sheet->size();
        pending_.styleSheets.push_back({url, *sheet});
        return;
      }
    }
  } else if (auto size = PageResources::shared().pictureSize(url)) {
    // Its size is enough: its pixels are decoded when it is drawn.
    if (size->width <= 0 || size->height <= 0) failed_.insert(url);
    pending_.pictures.push_back({url, *size});
    return;
  }
  const std::string scheme = urlScheme(url);
  if (scheme != "http" && scheme != "https") {
    // Never fetched nor read: the page goes on without it.
    failed_.insert(url);
    if (styleSheet)
      pending_.styleSheets.push_back({url, std::nullopt});
    else
      pending_.pictures.push_back({url, Size()});
    return;
  }
  URLRequest r;
  r.url = url;
  r.timeoutSeconds = request_.timeoutSeconds;
  r.purpose = styleSheet ? HttpPurpose::Page : HttpPurpose::Picture;
  const std::uint64_t generation = pageGeneration_;
  const std::uint64_t id = nextLoadId();
  fetchIds_[url] = id;
  std::weak_ptr<View> weak = weak_from_this();
  fetching_[url] = 0;
  if (styleSheet) fetchingStyleSheets_.insert(url);
  const std::uint64_t handle =
      loader()->load(r, [weak, generation, url, styleSheet, id](const WebPageLoader::Result& res) {
        auto self = std::static_pointer_cast<WebView>(weak.lock());
        if (!self) return;
        auto it = self->fetchIds_.find(url);
        if (it == self->fetchIds_.end() || it->second != id) return;
        self->resourceArrived(generation, url, styleSheet, res);
      });
  if (fetching_.count(url)) fetching_[url] = handle;
}

void WebView::resourceArrived(std::uint64_t generation, const std::string& url, bool styleSheet,
                              const WebPageLoader::Result& result) {
  fetching_.erase(url);
  fetchingStyleSheets_.erase(url);
  fetchIds_.erase(url);
  if (generation != pageGeneration_) return;
  auto keep = weak_from_this().lock();
  if (styleSheet) {
    PageUpdate::StyleSheet arrived{url, std::nullopt};
    // Kept as it came: the page process makes it safe for the engine.
    std::string sheet = isOk(result) ? result.body : std::string();
    if (isOk(result) && styleSheetBytes_ + sheet.size() <= kMaxStyleSheetBytes) {
      styleSheetBytes_ += sheet.size();
      PageResources::shared().storeStyleSheet(url, sheet);
      arrived.text = std::move(sheet);
    } else {
      failed_.insert(url);
    }
    pending_.styleSheets.push_back(std::move(arrived));
  } else {
    Size size;
    if (isOk(result)) {
      PageResources::shared().storePicture(url, result.body);
      size = PageResources::shared().pictureSize(url).value_or(Size());
    } else if (result.error ==
               HttpClient::bodyTooLargeError(HttpClient::shared().bodyLimit(HttpPurpose::Picture))) {
      // Named where it would show, by the name the page gives it.
      tooLarge_.insert(pictureName(url));
    }
    if (size.width <= 0 || size.height <= 0) failed_.insert(url);
    pending_.pictures.push_back({url, size});
  }
  flush();
  finishWhenComplete();
}

void WebView::finishWhenComplete() {
  if (!fetching_.empty() || loadId_ == 0 || !page_ || held_) return;
  if (process_ && (process_->awaiting() || !pending_.empty())) return;
  auto keep = weak_from_this().lock();
  loadId_ = 0;
  if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
  if (loadId_ == 0) scheduleRefresh();
}

void WebView::scheduleRefresh() {
  if (!page_ || !page_->refresh) return;
  const auto& refresh = *page_->refresh;
  // Pages that keep refreshing, to themselves or round a ring of addresses, stop after a few
  // times.
  if (refreshesInARow_ >= kMaxRefreshesInARow) return;
  const double delay = std::max(refresh.delay, kMinimumRefreshDelay);
  const std::string target = refresh.url;
  const std::uint64_t generation = pageGeneration_;
  std::weak_ptr<View> weak = weak_from_this();
  dispatchAfter(delay, [weak, target, generation] {
    auto self = std::static_pointer_cast<WebView>(weak.lock());
    if (!self || self->pageGeneration_ != generation || self->isLoading()) return;
    URLRequest r;
    r.url = target;
    r.timeoutSeconds = self->request_.timeoutSeconds;
    self->start(r, WebViewNavigationType::Other, true);
  });
}

void WebView::fieldTapped(std::size_t index) {
  if (index >= fields_.size()) return;
  auto keep = weak_from_this().lock();
  Field& f = fields_[index];
  if (f.page.kind == "checkbox") {
    f.checked = !f.checked;
    static_cast<Button&>(*f.view).setSelected(f.checked);
  } else if (f.page.kind == "select") {
    // The choice takes the keyboard's place.
    if (auto* w = window()) w->endEditing(true);
    std::vector<std::string> titles;
    for (const auto& option : f.page.options) titles.push_back(option.first);
    auto sheet = std::make_shared<ActionSheet>(std::nullopt, fieldEvents_, std::nullopt,
                                               std::nullopt, titles);
    sheet->setTag(static_cast<int>(index));
    sheet->showInView(*this);
  } else if (f.page.kind == "submit") {
    if (f.page.form >= 0) submit(f.page.form, &f);
  } else if (f.page.kind == "reset") {
    for (auto& other : fields_) {
      if (other.page.form != f.page.form) continue;
      if (other.isTextField()) static_cast<TextField&>(*other.view).setText(other.page.value);
      if (other.page.kind == "textarea")
        static_cast<TextView&>(*other.view).setText(other.page.value);
    }
  }
}

void WebView::submit(int form, const Field* submitter) {
  if (!page_ || form < 0 || static_cast<std::size_t>(form) >= page_->forms.size()) return;
  std::vector<std::pair<std::string, std::string>> data;
  for (const auto& f : fields_) {
    if (f.page.name.empty() || f.page.form != form || f.page.disabled) continue;
    if (f.isButton() && &f != submitter) continue;
    if (f.page.kind == "checkbox" && !f.checked) continue;
    if (f.page.kind == "checkbox")
      data.push_back({f.page.name, f.page.value.empty() ? "on" : f.page.value});
    else
      data.push_back({f.page.name, f.currentValue()});
  }
  const auto& target = page_->forms[static_cast<std::size_t>(form)];
  URLRequest r;
  r.url = resolveURL(page_->baseURL, target.action.empty() ? pageURL_ : target.action);
  r.timeoutSeconds = request_.timeoutSeconds;
  if (lower(target.method) == "post") {
    r.httpMethod = "POST";
    r.formFields = std::move(data);
  } else {
    r.url = r.url.substr(0, r.url.find_first_of("?#")) + "?" + formEncode(data, FormSpaces::Plus);
    if (r.url.size() > kMaxFormURLBytes) {
      auto keep = weak_from_this().lock();
      cancelCurrent();
      failLoad(kFormTooLongError);
      return;
    }
  }
  start(r, WebViewNavigationType::FormSubmitted);
}

std::string WebView::pageTitle() const { return page_ ? page_->title : std::string(); }

std::string WebView::pageText() const { return page_ ? page_->text : std::string(); }

std::vector<std::string> WebView::pageLinks() const {
  std::vector<std::string> links;
  if (page_)
    for (const auto& link : page_->links) links.push_back(link.url);
  return links;
}

std::vector<std::string> WebView::pageLinkTexts() const {
  std::vector<std::string> texts;
  if (page_)
    for (const auto& link : page_->links) texts.push_back(link.text);
  return texts;
}

std::vector<WebView::PagePicture> WebView::pagePictures() const {
  std::vector<PagePicture> pictures;
  if (page_)
    for (const auto& p : page_->pictures)
      pictures.push_back({p.name, pageView_->convertRectToWindow(p.box)});
  return pictures;
}

std::string WebView::describeField(std::size_t index) const {
  if (index >= fields_.size() || !fields_[index].view) return {};
  const Field* f = &fields_[index];
  std::string line;
  if (f->isTextField()) {
    const auto& field = static_cast<const TextField&>(*f->view);
    line = field.text().empty() ? "field (placeholder " + quoted(field.placeholder()) + ")"
                                : "field " + quoted(field.displayedText());
    if (field.isEditing()) line += " (editing)";
  } else if (f->page.kind == "textarea") {
    const auto& text = static_cast<const TextView&>(*f->view);
    line = "text " + quoted(text.text());
    if (text.isEditing()) line += " (editing)";
  } else if (f->page.kind == "select") {
    line = "select " + quoted(static_cast<const Button&>(*f->view).currentTitle());
  } else if (f->page.kind == "checkbox") {
    line = std::string("checkbox ") + (f->checked ? "on" : "off");
  } else {
    line = "[" + static_cast<const Button&>(*f->view).currentTitle() + "]";
  }
  if (auto* control = dynamic_cast<const Control*>(f->view.get()); control && !control->isEnabled())
    line += " (disabled)";
  return line;
}

std::vector<std::string> WebView::describePage(const Rect& visible) const {
  std::vector<std::string> lines;
  // What the view says over its page, a line a line of it, when the view is large enough to
  // show any of it.
  if (!notice_->isHidden() && !notice_->bounds().isEmpty() &&
      notice_->convertRectToWindow(notice_->bounds()).intersects(visible))
    for (const auto& line : split(notice_->text(), "\n")) lines.push_back(quoted(line));
  if (!page_) return lines;
  // Both corners: a page scaled to fit shows more page points than window points.
  const Point a = pageView_->convertPointFromWindow(visible.origin);
  const Point b = pageView_->convertPointFromWindow({visible.maxX(), visible.maxY()});
  Rect inPage(a.x, a.y, b.x - a.x, b.y - a.y);
  for (auto& line : page_->describe(inPage, [this](std::size_t i) { return describeField(i); })) {
    for (const auto& name : tooLarge_) {
      const std::string picture = "picture " + name;
      for (auto at = line.find(picture); at != std::string::npos; at = line.find(picture, at + 1)) {
        const auto end = at + picture.size();
        if (end == line.size() || line[end] == ' ') line.insert(end, kTooLargeToShow);
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void WebView::setContentHeight(const std::string& url, double height) {
  contentHeights()[url] = height;
}

void WebView::clearContentHeights() {
  contentHeights().clear();
  PageResources::shared().clear();
}

double WebView::contentHeight() const {
  auto& heights = contentHeights();
  if (auto it = heights.find(pageURL_); it != heights.end()) return it->second;
  if (auto it = heights.find(request_.url); it != heights.end()) return it->second;
  return page_ ? page_->height : 0;
}

std::string WebView::stringByEvaluatingJavaScript(const std::string& script) {
  std::string s = trim(script, " \t\r\n;");
  if (s == "document.body.scrollHeight" || s == "document.documentElement.scrollHeight") {
    relayoutIfNeeded();
    return formatShortestDouble(contentHeight());
  }
  if (s == "document.title") return pageTitle();
  return {};
}

void WebView::layoutSubviews() {
  scrollView_->setFrame(bounds());
  notice_->setFrame(bounds().inset({16, 16, 16, 16}));
  relayoutIfNeeded();
  placePageView();
}

double WebView::pageBelow(const Rect& visible) const {
  if (!page_) return 0;
  const Point bottom = pageView_->convertPointFromWindow({visible.minX(), visible.maxY()});
  return std::max(0.0, contentHeight() - bottom.y);
}

double WebView::pageAbove(const Rect& visible) const {
  if (!page_) return 0;
  // A page whose view scrolled past its end lies above whole.
  const Point top = pageView_->convertPointFromWindow(visible.origin);
  return std::clamp(top.y, 0.0, contentHeight());
}

std::optional<Rect> WebView::linkFrameInWindow(std::size_t index) const {
  if (!page_ || index >= page_->links.size()) return std::nullopt;
  // Where a tap follows it: an inline link that holds only a picture has an empty box of its own.
  const auto& link = page_->links[index];
  return pageView_->convertRectToWindow(link.hits.empty() ? link.box : link.hits.front());
}

}  // namespace platform
