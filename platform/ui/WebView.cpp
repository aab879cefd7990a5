#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/services/sound/PhoneDialer.h"
#include "platform/ui/Application.h"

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

// The scheme an address starts with (a letter, then letters, digits, "+", "-" or "."), lower
// case; empty when it starts with none, so "a?b=http://c" is relative.
std::string schemeOf(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
    return {};
  for (std::size_t i = 1; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return lower(url.substr(0, colon));
}

std::string unescapeEntities(std::string s) {
  s = replaceAll(std::move(s), "&nbsp;", " ");
  s = replaceAll(std::move(s), "&lt;", "<");
  s = replaceAll(std::move(s), "&gt;", ">");
  s = replaceAll(std::move(s), "&quot;", "\"");
  return replaceAll(std::move(s), "&amp;", "&");
}

// The tags of a page, scanned by hand: pages can be large, and what is read from them is
// little (the title, links, a meta refresh, the text).
struct Tag {
  std::string name;   // lower case
  std::string attrs;  // as written
  std::size_t begin = 0, end = 0;
};

std::vector<Tag> scanTags(const std::string& html) {
  std::vector<Tag> tags;
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string::npos) {
    if (html.compare(i, 4, "<!--") == 0) {
      auto close = html.find("-->", i + 4);
      i = close == std::string::npos ? html.size() : close + 3;
      continue;
    }
    auto close = html.find('>', i);
    if (close == std::string::npos) break;
    std::string body = html.substr(i + 1, close - i - 1);
    std::size_t n = 0;
    while (n < body.size() && (std::isalnum(static_cast<unsigned char>(body[n])) || body[n] == '/'))
      ++n;
    tags.push_back({lower(body.substr(0, n)), body.substr(n), i, close + 1});
    i = close + 1;
  }
  return tags;
}

// The value of an attribute of a tag, or nothing.
std::optional<std::string> attribute(const std::string& attrs, const std::string& name) {
  const std::string low = lower(attrs);
  std::size_t at = 0;
  while ((at = low.find(name, at)) != std::string::npos) {
    bool startsWord = at == 0 || std::isspace(static_cast<unsigned char>(low[at - 1]));
    std::size_t j = at + name.size();
    while (j < low.size() && std::isspace(static_cast<unsigned char>(low[j]))) ++j;
    if (!startsWord || j >= low.size() || low[j] != '=') {
      at += name.size();
      continue;
    }
    ++j;
    while (j < low.size() && std::isspace(static_cast<unsigned char>(low[j]))) ++j;
    if (j >= low.size()) return std::string();
    char quote = attrs[j];
    if (quote == '"' || quote == '\'') {
      auto end = attrs.find(quote, j + 1);
      return attrs.substr(j + 1, (end == std::string::npos ? attrs.size() : end) - j - 1);
    }
    auto end = attrs.find_first_of(" \t\r\n/>", j);
    return attrs.substr(j, (end == std::string::npos ? attrs.size() : end) - j);
  }
  return std::nullopt;
}

}  // namespace

std::string resolveURL(const std::string& base, const std::string& relative) {
  if (relative.empty()) return base;
  if (!schemeOf(relative).empty() && relative.find("://") != std::string::npos) return relative;
  if (schemeOf(relative) == "tel" || schemeOf(relative) == "mailto") return relative;
  auto schemeEnd = base.find("://");
  if (schemeEnd == std::string::npos) return relative;
  if (startsWith(relative, "//")) return base.substr(0, schemeEnd + 1) + relative;
  auto hostEnd = base.find('/', schemeEnd + 3);
  std::string origin = hostEnd == std::string::npos ? base : base.substr(0, hostEnd);
  if (relative[0] == '/') return origin + relative;
  std::string path = hostEnd == std::string::npos ? "/" : base.substr(hostEnd);
  auto cut = path.find_first_of("?#");
  if (cut != std::string::npos) path = path.substr(0, cut);
  if (relative[0] == '?' || relative[0] == '#') return origin + path + relative;
  path = path.substr(0, path.rfind('/') + 1);
  return origin + path + relative;
}

WebView::WebView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::whiteColor());
  scrollView_ = make<ScrollView>(bounds());
  addSubview(scrollView_);
}

WebView::~WebView() {
  if (loadId_ != 0 && loaderHandle_ != 0) loader()->cancel(loaderHandle_);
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
  r.url = resolveURL(pageURL_.empty() ? request_.url : pageURL_, url);
  r.timeoutSeconds = request_.timeoutSeconds;
  start(r, type);
}

void WebView::goBack() {
  if (backList_.empty()) return;
  start(backList_.back(), WebViewNavigationType::BackForward);
}

void WebView::cancelCurrent() {
  if (loadId_ == 0) return;
  auto keep = weak_from_this().lock();
  loadId_ = 0;
  if (loaderHandle_ != 0) loader()->cancel(loaderHandle_);
  loaderHandle_ = 0;
  if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, kCancelledError);
}

void WebView::stopLoading() { cancelCurrent(); }

void WebView::start(const URLRequest& request, WebViewNavigationType type) {
  auto keep = weak_from_this().lock();
  if (auto d = delegate_.lock(); d && !d->webViewShouldStartLoad(*this, request, type)) return;
  const std::string scheme = schemeOf(request.url);
  if (PhoneDialer::isTelephoneURL(request.url)) {
    // The system asks the player before it dials; the page stays.
    PhoneDialer::openURL(request.url, true);
    return;
  }
  if (scheme == "sms" || scheme == "mailto") {
    Application::shared().openURL(request.url);
    return;
  }
  if (scheme == "about") {
    cancelCurrent();
    request_ = request;
    showPage(request, type, 200, "");
    if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
    return;
  }
  if (scheme != "http" && scheme != "https") {
    if (auto d = delegate_.lock()) d->webViewDidFailLoad(*this, kUnsupportedURLError);
    return;
  }
  cancelCurrent();
  request_ = request;
  const std::uint64_t id = nextLoadId();
  loadId_ = id;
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
  loadId_ = 0;
  loaderHandle_ = 0;
  auto d = delegate_.lock();
  if (!result.ok) {
    if (d) d->webViewDidFailLoad(*this, result.error);
    return;
  }
  // A redirect is a load of its own for the delegate to allow; it comes to light only once the
  // reply arrives, so a refused one shows nothing.
  if (!result.url.empty() && result.url != request.url && d) {
    URLRequest redirected = request;
    redirected.url = result.url;
    if (!d->webViewShouldStartLoad(*this, redirected, WebViewNavigationType::Other)) {
      d->webViewDidFailLoad(*this, kCancelledError);
      return;
    }
  }
  URLRequest shown = request;
  if (!result.url.empty()) shown.url = result.url;
  showPage(shown, type, result.status, result.body);
  if (d) d->webViewDidFinishLoad(*this);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  cancelCurrent();
  request_ = URLRequest();
  request_.url = baseURL;
  if (auto d = delegate_.lock()) d->webViewDidStartLoad(*this);
  showPage(request_, WebViewNavigationType::Other, 200, html);
  if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
}

void WebView::showPage(const URLRequest& request, WebViewNavigationType type, long status,
                       const std::string& html) {
  if (type == WebViewNavigationType::BackForward) {
    if (!backList_.empty()) backList_.pop_back();
  } else if (type != WebViewNavigationType::Reload && shownRequest_) {
    backList_.push_back(*shownRequest_);
  }
  shownRequest_ = request;
  const std::uint64_t generation = ++pageGeneration_;
  pageURL_ = request.url;
  pageStatus_ = status;
  pageHTML_ = html;
  pageTitle_.clear();
  statedHeight_.reset();
  std::optional<std::pair<double, std::string>> refresh;
  const auto tags = scanTags(pageHTML_);
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (tags[i].name == "title" && pageTitle_.empty()) {
      for (std::size_t j = i + 1; j < tags.size(); ++j)
        if (tags[j].name == "/title") {
          pageTitle_ =
              trim(unescapeEntities(pageHTML_.substr(tags[i].end, tags[j].begin - tags[i].end)));
          break;
        }
    }
    if (tags[i].name == "meta" && !statedHeight_) {
      auto name = attribute(tags[i].attrs, "name");
      auto content = attribute(tags[i].attrs, "content");
      if (name && lower(*name) == "content-height" && content) {
        char* end = nullptr;
        double height = std::strtod(content->c_str(), &end);
        if (end != content->c_str() && std::isfinite(height) && height >= 0) statedHeight_ = height;
      }
    }
    // <meta http-equiv="refresh" content="N; url=...">: the page moves on by itself.
    if (tags[i].name == "meta" && !refresh) {
      auto equiv = attribute(tags[i].attrs, "http-equiv");
      auto content = attribute(tags[i].attrs, "content");
      if (equiv && lower(*equiv) == "refresh" && content) {
        auto semicolon = content->find(';');
        auto urlAt = lower(*content).find("url=");
        if (semicolon != std::string::npos && urlAt != std::string::npos) {
          char* end = nullptr;
          double delay = std::strtod(content->c_str(), &end);
          refresh =
              std::make_pair(std::max(0.0, delay), trim(content->substr(urlAt + 4), " \t'\""));
        }
      }
    }
  }
  scrollView_->setContentSize({bounds().width(), contentHeight()});
  setNeedsLayout();
  if (refresh) {
    double delay = refresh->first;
    std::string target = refresh->second;
    std::weak_ptr<View> weak = weak_from_this();
    dispatchAfter(delay, [weak, target, generation] {
      auto self = std::static_pointer_cast<WebView>(weak.lock());
      if (self && self->pageGeneration_ == generation && !self->isLoading())
        self->followLink(target, WebViewNavigationType::Other);
    });
  }
}

std::string WebView::pageText() const {
  std::string text;
  std::size_t from = 0;
  std::string skipUntil;
  for (const auto& tag : scanTags(pageHTML_)) {
    if (skipUntil.empty()) text.append(pageHTML_, from, tag.begin - from);
    from = tag.end;
    if (skipUntil.empty() && (tag.name == "script" || tag.name == "style" || tag.name == "head"))
      skipUntil = "/" + tag.name;
    else if (!skipUntil.empty() && tag.name == skipUntil)
      skipUntil.clear();
    text += ' ';
  }
  if (skipUntil.empty() && from < pageHTML_.size()) text.append(pageHTML_, from);
  text = unescapeEntities(text);
  std::string out;
  bool space = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

std::vector<std::string> WebView::pageLinks() const {
  std::vector<std::string> links;
  for (const auto& tag : scanTags(pageHTML_))
    if (tag.name == "a")
      if (auto href = attribute(tag.attrs, "href")) links.push_back(resolveURL(pageURL_, *href));
  return links;
}

void WebView::setContentHeight(const std::string& url, double height) {
  contentHeights()[url] = height;
}

void WebView::clearContentHeights() { contentHeights().clear(); }

double WebView::contentHeight() const {
  auto& heights = contentHeights();
  if (auto it = heights.find(pageURL_); it != heights.end()) return it->second;
  if (auto it = heights.find(request_.url); it != heights.end()) return it->second;
  if (statedHeight_) return *statedHeight_;
  return bounds().height();
}

std::string WebView::stringByEvaluatingJavaScript(const std::string& script) {
  std::string s = trim(script, " \t\r\n;");
  if (s == "document.body.scrollHeight" || s == "document.documentElement.scrollHeight")
    return formatShortestDouble(contentHeight());
  if (s == "document.title") return pageTitle_;
  return {};
}

void WebView::layoutSubviews() {
  scrollView_->setFrame(bounds());
  scrollView_->setContentSize({bounds().width(), contentHeight()});
}

void WebView::draw(BitmapContext& context) const {
  std::string text = pageText();
  if (text.empty()) return;
  Rect box = bounds().inset({8, 8, 8, 8});
  context.drawText(text, box, Font::system(scalesPageToFit_ ? 12 : 16), Color::black(),
                   TextAlignment::Left, 0, LineBreakMode::WordWrap);
}

}  // namespace platform
