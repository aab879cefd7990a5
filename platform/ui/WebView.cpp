#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>

#include <litehtml/litehtml.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpFormat.h"
#include "platform/services/sound/PhoneDialer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebPageView.h"
#include "platform/ui/Window.h"
#include "platform/web/PageDescription.h"
#include "platform/web/PageDocument.h"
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

const litehtml::element* formOf(const litehtml::element& e) {
  for (auto p = e.parent(); p; p = p->parent())
    if (PageDocument::tagName(*p) == "form") return p.get();
  return nullptr;
}

Color colorOf(litehtml::element& e) {
  auto c = e.get_color("color", true, litehtml::web_color(0, 0, 0));
  return Color::rgb(c.red, c.green, c.blue, c.alpha / 255.0);
}

}  // namespace

// One form field of the page and the view the player uses for it.
struct WebView::Field {
  litehtml::element::ptr element;
  // "text" (and the other typed inputs), "password", "hidden", "checkbox", "submit", "reset",
  // "button", "select", "textarea".
  std::string kind;
  std::string name, value, label;
  std::shared_ptr<View> view;
  std::vector<std::pair<std::string, std::string>> options;  // a select's texts and values
  int selected = 0;
  bool checked = false;

  bool isTextField() const {
    return kind != "hidden" && kind != "checkbox" && kind != "submit" && kind != "reset" &&
           kind != "button" && kind != "select" && kind != "textarea";
  }
  bool isButton() const { return kind == "submit" || kind == "reset" || kind == "button"; }
  std::string currentValue() const {
    if (isTextField()) return static_cast<const TextField&>(*view).text();
    if (kind == "textarea") return static_cast<const TextView&>(*view).text();
    if (kind == "select")
      return options.empty() ? "" : options[static_cast<std::size_t>(selected)].second;
    return value;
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
        if (auto* form = formOf(*f.element)) web_.submit(*form, nullptr);
        break;
      }
    return true;
  }
  void actionSheetClickedButton(ActionSheet& sheet, int index) override {
    const auto at = static_cast<std::size_t>(sheet.tag());
    if (at >= web_.fields_.size() || index < 0) return;
    auto& field = web_.fields_[at];
    if (static_cast<std::size_t>(index) >= field.options.size()) return;
    field.selected = index;
    static_cast<Button&>(*field.view)
        .setTitle(field.options[static_cast<std::size_t>(index)].first);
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
  fieldEvents_ = std::make_shared<FieldEvents>(*this);
  pageView_->setTapHandler([this](Point p) {
    if (!document_) return;
    auto keep = weak_from_this().lock();
    tappedLink_.reset();
    document_->tap(p);
    if (auto link = std::move(tappedLink_)) {
      tappedLink_.reset();
      followLink(*link);
    }
  });
}

WebView::~WebView() {
  if (loadId_ != 0 && loaderHandle_ != 0) loader()->cancel(loaderHandle_);
  for (const auto& [url, handle] : fetching_) loader()->cancel(handle);
  pageView_->setDocument(nullptr);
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
  r.url = resolveURL(document_          ? document_->baseURL()
                     : pageURL_.empty() ? request_.url
                                        : pageURL_,
                     url);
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
    loadId_ = 0;
    if (d) d->webViewDidFailLoad(*this, result.error);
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
  if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, error);
}

bool WebView::scrollToFragment(const URLRequest& request, WebViewNavigationType type) {
  // Only a link or the page's own navigation to its own address with another fragment.
  if (!document_ || request.httpMethod != "GET" || isLoading() ||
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
    std::optional<Rect> target;
    for (const auto& e : document_->select("[id]"))
      if (PageDocument::attribute(*e, "id") == fragment) {
        target = PageDocument::borderBox(*e);
        break;
      }
    if (!target)
      for (const auto& e : document_->select("a[name]"))
        if (PageDocument::attribute(*e, "name") == fragment) {
          target = PageDocument::borderBox(*e);
          break;
        }
    // A fragment naming nothing leaves the page where it is, as a browser does.
    if (!target) return true;
    top = target->y();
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
  buildDocument();
  // A new page shows from its top.
  scrollView_->setContentOffset(scrollView_->minimumContentOffset());
  layoutPage();
  finishWhenComplete();
}

void WebView::buildDocument() {
  PageContainer::Hooks hooks;
  hooks.wantsPicture = [this](const std::string& url) { fetchResource(url, false); };
  hooks.wantsStyleSheet = [this](const std::string& url) { fetchResource(url, true); };
  hooks.anchorClicked = [this](const std::string& url) { tappedLink_ = url; };
  pageView_->setDocument(nullptr);
  document_ = std::make_unique<PageDocument>(pageHTML_, pageURL_, PageResources::shared(),
                                             std::move(hooks));
  pageView_->setDocument(document_.get());
  styleSheetsChanged_ = false;
  laidOutWidth_ = -1;
  buildFields();
}

void WebView::buildFields() {
  // What the player put in survives the page being built again (its style sheets came).
  std::vector<Field> before = std::move(fields_);
  fields_.clear();
  const auto shown = pageView_->subviews();
  for (const auto& v : shown) v->removeFromSuperview();
  for (const auto& element : document_->formControls()) {
    Field f;
    f.element = element;
    const std::string tag = PageDocument::tagName(*element);
    f.kind = tag == "input" ? lower(PageDocument::attribute(*element, "type")) : tag;
    if (tag == "input" && f.kind.empty()) f.kind = "text";
    if (tag == "button") {
      f.kind = lower(PageDocument::attribute(*element, "type"));
      if (f.kind != "reset" && f.kind != "button") f.kind = "submit";
    }
    f.name = PageDocument::attribute(*element, "name");
    f.value = PageDocument::attribute(*element, "value");
    if (tag == "textarea") {
      f.value = PageDocument::textOf(*element);
      // The field shows the text; the page keeps only its box.
      while (element->get_children_count() > 0) element->removeChild(element->get_child(0));
    }
    if (tag == "select") {
      for (const auto& option : PageDocument::descendants(*element, "option")) {
        std::string text = PageDocument::textOf(*option);
        std::string value = PageDocument::hasAttribute(*option, "value")
                                ? PageDocument::attribute(*option, "value")
                                : text;
        if (PageDocument::hasAttribute(*option, "selected"))
          f.selected = static_cast<int>(f.options.size());
        f.options.push_back({text, value});
      }
    }
    if (f.kind == "checkbox") f.checked = PageDocument::hasAttribute(*element, "checked");
    if (tag == "input" && (f.kind == "submit" || f.kind == "reset" || f.kind == "button")) {
      if (f.value.empty() && f.kind != "button") f.value = f.kind == "reset" ? "重置" : "提交";
      document_->appendText(*element, f.value);
    }
    if (tag == "button") f.value = PageDocument::attribute(*element, "value");
    // The label a player reads for it: its <label>, else its placeholder or title.
    const std::string id = PageDocument::attribute(*element, "id");
    if (!id.empty())
      for (const auto& label : document_->select("label"))
        if (PageDocument::attribute(*label, "for") == id) f.label = PageDocument::textOf(*label);
    for (auto p = element->parent(); f.label.empty() && p; p = p->parent())
      if (PageDocument::tagName(*p) == "label") f.label = PageDocument::textOf(*p);
    if (f.label.empty()) f.label = PageDocument::attribute(*element, "title");
    const std::size_t index = fields_.size();
    const Field* old =
        index < before.size() && before[index].kind == f.kind && before[index].name == f.name
            ? &before[index]
            : nullptr;
    const bool disabled = PageDocument::hasAttribute(*element, "disabled");
    const Font font = Font::system(std::max(1, element->get_font_size()));
    if (f.isTextField()) {
      auto field = make<TextField>();
      field->setPlaceholder(PageDocument::attribute(*element, "placeholder"));
      field->setText(old ? old->currentValue() : f.value);
      field->setSecureTextEntry(f.kind == "password");
      if (f.kind == "number") field->setKeyboardType(KeyboardType::NumberPad);
      if (f.kind == "tel") field->setKeyboardType(KeyboardType::PhonePad);
      if (f.kind == "email") field->setKeyboardType(KeyboardType::EmailAddress);
      field->setFont(font);
      field->setTextColor(colorOf(*element));
      field->setDelegate(fieldEvents_);
      field->setEnabled(!disabled);
      f.view = field;
    } else if (f.kind == "textarea") {
      auto text = make<TextView>();
      text->setText(old ? old->currentValue() : f.value);
      text->setFont(font);
      text->setTextColor(colorOf(*element));
      text->setBackgroundColor(Color::clear());
      text->setEditable(!disabled);
      f.view = text;
    } else if (f.kind == "select") {
      if (old) f.selected = old->selected;
      auto button = make<Button>();
      if (!f.options.empty())
        button->setTitle(f.options[static_cast<std::size_t>(f.selected)].first);
      button->setTitleColor(colorOf(*element));
      button->titleLabel()->setFont(font);
      button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
      button->setEnabled(!disabled);
      button->addTarget(kControlEventTouchUpInside,
                        [this, index](Control&) { fieldTapped(index); });
      f.view = button;
    } else if (f.kind == "checkbox") {
      if (old) f.checked = old->checked;
      auto box = make<Button>();
      box->setTitle("", kControlStateNormal);
      box->setTitle("✓", kControlStateSelected);
      box->setTitleColor(colorOf(*element));
      box->titleLabel()->setFont(font);
      box->setSelected(f.checked);
      box->setEnabled(!disabled);
      box->addTarget(kControlEventTouchUpInside, [this, index](Control&) { fieldTapped(index); });
      f.view = box;
    } else if (f.isButton()) {
      // The page draws the button; this takes its taps and carries its text.
      auto button = make<Button>();
      button->setTitle(tag == "button" ? PageDocument::textOf(*element) : f.value);
      button->setTitleColor(Color::clear());
      button->setEnabled(!disabled);
      button->addTarget(kControlEventTouchUpInside,
                        [this, index](Control&) { fieldTapped(index); });
      f.view = button;
    }
    if (f.view) {
      f.view->setAccessibilityLabel(!f.label.empty() ? f.label : f.name);
      f.view->setAccessibilityIdentifier(f.name);
      pageView_->addSubview(f.view);
    }
    fields_.push_back(std::move(f));
  }
}

void WebView::setScalesPageToFit(bool scales) {
  if (scales == scalesPageToFit_) return;
  scalesPageToFit_ = scales;
  if (document_) layoutPage();
}

void WebView::layoutPage() {
  if (!document_) return;
  const double viewWidth = bounds().width();
  int width = static_cast<int>(std::lround(viewWidth));
  document_->layout(width, static_cast<int>(std::lround(bounds().height())));
  laidOutWidth_ = viewWidth;
  pageScale_ = 1;
  if (scalesPageToFit_ && document_->width() > width && width > 0) {
    // As wide as the page wants, then scaled down to the view's width.
    width = document_->width();
    pageScale_ = std::max(viewWidth / width, kMinimumPageScale);
    document_->layout(width, static_cast<int>(std::lround(bounds().height() / pageScale_)));
  }
  for (auto& f : fields_) {
    if (!f.view) continue;
    const auto& e = *f.element;
    Rect box = PageDocument::borderBox(e);
    // A field writes inside the page's padding, a button takes taps on its whole box.
    if (f.isTextField() || f.kind == "textarea" || f.kind == "select")
      box = box.inset({static_cast<double>(e.border_top() + e.padding_top()),
                       static_cast<double>(e.border_left() + e.padding_left()),
                       static_cast<double>(e.border_bottom() + e.padding_bottom()),
                       static_cast<double>(e.border_right() + e.padding_right())});
    f.view->setFrame(box);
    f.view->setHidden(!PageDocument::isShown(e) || box.isEmpty());
  }
  placePageView();
}

void WebView::placePageView() {
  const double scale = pageScale_;
  const double width = document_ && scale < 1 ? document_->width() : bounds().width();
  const double height = contentHeight();
  // The page view keeps page points inside; its transform scales them to the view's.
  pageView_->setTransform(AffineTransform::scale(scale, scale));
  pageView_->setBounds(Rect(0, 0, width, std::max(height, bounds().height() / scale)));
  pageView_->setCenter(
      {width * scale / 2, std::max(height, bounds().height() / scale) * scale / 2});
  scrollView_->setContentSize({width * scale, height * scale});
}

void WebView::fetchResource(const std::string& url, bool styleSheet) {
  const std::string scheme = urlScheme(url);
  if ((scheme != "http" && scheme != "https") || fetching_.count(url) || failed_.count(url)) return;
  URLRequest r;
  r.url = url;
  r.timeoutSeconds = request_.timeoutSeconds;
  r.purpose = styleSheet ? HttpPurpose::Page : HttpPurpose::Picture;
  const std::uint64_t generation = pageGeneration_;
  const std::uint64_t id = nextLoadId();
  fetchIds_[url] = id;
  std::weak_ptr<View> weak = weak_from_this();
  fetching_[url] = 0;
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
  fetchIds_.erase(url);
  if (generation != pageGeneration_) return;
  auto keep = weak_from_this().lock();
  const bool ok = result.ok && result.status >= 200 && result.status < 300;
  if (!ok) {
    failed_.insert(url);
  } else if (styleSheet) {
    PageResources::shared().storeStyleSheet(url, PageSource::boundedStyleSheet(result.body));
    styleSheetsChanged_ = true;
  } else {
    PageResources::shared().storePicture(url, result.body);
    if (!PageResources::shared().picture(url).value_or(nullptr)) failed_.insert(url);
  }
  if (!fetching_.empty()) return;
  // Everything asked for is here: the page is built again with its style sheets (which may ask
  // for more), or laid out again with its pictures.
  if (styleSheetsChanged_) buildDocument();
  layoutPage();
  finishWhenComplete();
}

void WebView::finishWhenComplete() {
  if (!fetching_.empty() || loadId_ == 0) return;
  auto keep = weak_from_this().lock();
  loadId_ = 0;
  if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
  if (loadId_ == 0) scheduleRefresh();
}

void WebView::scheduleRefresh() {
  if (!document_) return;
  auto refresh = document_->refresh();
  if (!refresh) return;
  // Pages that keep refreshing, to themselves or round a ring of addresses, stop after a few
  // times.
  if (refreshesInARow_ >= kMaxRefreshesInARow) return;
  const double delay = std::max(refresh->delay, kMinimumRefreshDelay);
  const std::string target = refresh->url;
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
  if (f.kind == "checkbox") {
    f.checked = !f.checked;
    static_cast<Button&>(*f.view).setSelected(f.checked);
  } else if (f.kind == "select") {
    // The choice takes the keyboard's place.
    if (auto* w = window()) w->endEditing(true);
    std::vector<std::string> titles;
    for (const auto& option : f.options) titles.push_back(option.first);
    auto sheet = std::make_shared<ActionSheet>(std::nullopt, fieldEvents_, std::nullopt,
                                               std::nullopt, titles);
    sheet->setTag(static_cast<int>(index));
    sheet->showInView(*this);
  } else if (f.kind == "submit") {
    if (auto* form = formOf(*f.element)) submit(*form, &f);
  } else if (f.kind == "reset") {
    for (auto& other : fields_) {
      if (formOf(*other.element) != formOf(*f.element)) continue;
      if (other.isTextField()) static_cast<TextField&>(*other.view).setText(other.value);
      if (other.kind == "textarea") static_cast<TextView&>(*other.view).setText(other.value);
    }
  }
}

void WebView::submit(const litehtml::element& form, const Field* submitter) {
  std::vector<std::pair<std::string, std::string>> data;
  for (const auto& f : fields_) {
    if (f.name.empty() || formOf(*f.element) != &form ||
        PageDocument::hasAttribute(*f.element, "disabled"))
      continue;
    if (f.isButton() && &f != submitter) continue;
    if (f.kind == "checkbox" && !f.checked) continue;
    if (f.kind == "checkbox")
      data.push_back({f.name, f.value.empty() ? "on" : f.value});
    else
      data.push_back({f.name, f.currentValue()});
  }
  URLRequest r;
  std::string action = PageDocument::attribute(form, "action");
  r.url = resolveURL(document_->baseURL(), action.empty() ? pageURL_ : action);
  r.timeoutSeconds = request_.timeoutSeconds;
  if (lower(PageDocument::attribute(form, "method")) == "post") {
    r.httpMethod = "POST";
    r.formFields = std::move(data);
  } else {
    r.url = r.url.substr(0, r.url.find_first_of("?#")) + "?" + formEncode(data, FormSpaces::Plus);
  }
  start(r, WebViewNavigationType::FormSubmitted);
}

std::string WebView::pageTitle() const { return document_ ? document_->title() : std::string(); }

std::string WebView::pageText() const { return document_ ? document_->text() : std::string(); }

std::vector<std::string> WebView::pageLinks() const {
  std::vector<std::string> links;
  if (document_)
    for (const auto& link : document_->links()) links.push_back(link.url);
  return links;
}

std::vector<std::string> WebView::pageLinkTexts() const {
  std::vector<std::string> texts;
  if (!document_) return texts;
  for (const auto& link : document_->links()) {
    std::string text = PageDocument::textOf(*link.element);
    if (text.empty())
      for (const auto& img : PageDocument::descendants(*link.element, "img")) {
        std::string alt = PageDocument::attribute(*img, "alt");
        if (alt.empty()) alt = pictureName(PageDocument::attribute(*img, "src"));
        if (alt.empty()) continue;
        text += (text.empty() ? "" : " ") + alt;
      }
    texts.push_back(text);
  }
  return texts;
}

std::vector<WebView::PagePicture> WebView::pagePictures() const {
  std::vector<PagePicture> pictures;
  if (!document_) return pictures;
  for (const auto& img : document_->select("img"))
    if (PageDocument::isShown(*img))
      pictures.push_back({pictureName(PageDocument::attribute(*img, "src")),
                          pageView_->convertRectToWindow(PageDocument::borderBox(*img))});
  return pictures;
}

const WebView::Field* WebView::fieldFor(const litehtml::element& element) const {
  for (const auto& f : fields_)
    if (f.element.get() == &element) return &f;
  return nullptr;
}

std::string WebView::describeField(const litehtml::element& element) const {
  const Field* f = fieldFor(element);
  if (!f || !f->view) return {};
  std::string line;
  if (f->isTextField()) {
    const auto& field = static_cast<const TextField&>(*f->view);
    line = field.text().empty() ? "field (placeholder " + quoted(field.placeholder()) + ")"
                                : "field " + quoted(field.displayedText());
    if (field.isEditing()) line += " (editing)";
  } else if (f->kind == "textarea") {
    const auto& text = static_cast<const TextView&>(*f->view);
    line = "text " + quoted(text.text());
    if (text.isEditing()) line += " (editing)";
  } else if (f->kind == "select") {
    line = "select " + quoted(static_cast<const Button&>(*f->view).currentTitle());
  } else if (f->kind == "checkbox") {
    line = std::string("checkbox ") + (f->checked ? "on" : "off");
  } else {
    line = "[" + static_cast<const Button&>(*f->view).currentTitle() + "]";
  }
  if (auto* control = dynamic_cast<const Control*>(f->view.get()); control && !control->isEnabled())
    line += " (disabled)";
  return line;
}

std::vector<std::string> WebView::describePage(const Rect& visible) const {
  if (!document_) return {};
  // Both corners: a page scaled to fit shows more page points than window points.
  const Point a = pageView_->convertPointFromWindow(visible.origin);
  const Point b = pageView_->convertPointFromWindow({visible.maxX(), visible.maxY()});
  Rect inPage(a.x, a.y, b.x - a.x, b.y - a.y);
  return platform::describePage(*document_, inPage,
                                [this](const litehtml::element& e) { return describeField(e); });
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
  return document_ ? document_->height() : 0;
}

std::string WebView::stringByEvaluatingJavaScript(const std::string& script) {
  std::string s = trim(script, " \t\r\n;");
  if (s == "document.body.scrollHeight" || s == "document.documentElement.scrollHeight") {
    if (document_ && laidOutWidth_ != bounds().width()) layoutPage();
    return formatShortestDouble(contentHeight());
  }
  if (s == "document.title") return pageTitle();
  return {};
}

void WebView::layoutSubviews() {
  scrollView_->setFrame(bounds());
  if (document_ && laidOutWidth_ != bounds().width()) {
    layoutPage();
    return;
  }
  placePageView();
}

double WebView::pageBelow(const Rect& visible) const {
  if (!document_) return 0;
  const Point bottom = pageView_->convertPointFromWindow({visible.minX(), visible.maxY()});
  return std::max(0.0, contentHeight() - bottom.y);
}

std::optional<Rect> WebView::linkFrameInWindow(std::size_t index) const {
  if (!document_) return std::nullopt;
  const auto links = document_->links();
  if (index >= links.size()) return std::nullopt;
  return pageView_->convertRectToWindow(PageDocument::borderBox(*links[index].element));
}

}  // namespace platform
