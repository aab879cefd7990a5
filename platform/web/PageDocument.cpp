/*
 * Builds a litehtml document from the page's markup, with a `PageContainer` that answers litehtml
 * and counts the elements it makes. All documents share one context holding the default style
 * sheet. `layout` sets the viewport and renders; `record`, `shownWidth` and `borderBox` read the
 * positions it leaves. The queries (links, form fields, refresh, viewport, text) walk the element
 * tree with enter and leave callbacks, or select by CSS selectors. The numbering of `links()` is
 * what page descriptions use for links.
 */
#include "platform/web/PageDocument.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <litehtml/el_text.h>

#include "platform/web/DefaultStyleSheet.h"
#include "platform/web/PageAddress.h"
#include "platform/web/PageSource.h"

namespace platform {

namespace {

litehtml::context& browserContext() {
  // Made once, on the first call, and never freed; C++ runs the initialisation of a function-local
  // static only once, even across threads.
  static litehtml::context* context = [] {
    auto* c = new litehtml::context;
    c->load_master_stylesheet(defaultStyleSheet().c_str());
    return c;
  }();
  return *context;
}

std::string lower(std::string s) {
  // The cast to unsigned char keeps bytes above 127 valid for `std::tolower`.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Text with runs of white space made one space (at the ends too).
void appendCollapsed(std::string& out, const std::string& text) {
  // For example, out "a" and text " \n b" give "a b". A run at the start of an empty output adds
  // nothing.
  for (char c : text) {
    if (isSpace(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
}

std::string trimmed(const std::string& s) {
  // Only spaces need trimming: collapsing has already made every other kind of white space a
  // space.
  auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool isText(const litehtml::element& e) {
  return dynamic_cast<const litehtml::el_text*>(&e) != nullptr;
}

void appendTextOf(const litehtml::element& e, std::string& out) {
  litehtml::tstring t;
  const_cast<litehtml::element&>(e).get_text(t);
  appendCollapsed(out, t);
}

// Anything not inline, inline-block included, counts as a block and is kept apart by a space.
bool isBlockForText(const litehtml::element& e) {
  return e.get_display() != litehtml::display_inline &&
         e.get_display() != litehtml::display_inline_text;
}

// The text under an element, what is not displayed left out; as the player reads it, also what
// is invisible is left out and blocks are apart by a space.
void collectText(const litehtml::element& root, std::string& out, bool asRead) {
  // Called both before and after a block's inside, so "a<div>b</div>c" reads "a b c".
  auto space = [&](const litehtml::element& e) {
    if (asRead && isBlockForText(e) && !out.empty() && out.back() != ' ') out += ' ';
  };
  PageDocument::walk(
      root,
      [&](const litehtml::element& e) {
        // A text node is taken whatever its own display; only the elements above it decide.
        if (isText(e)) {
          appendTextOf(e, out);
          return false;
        }
        if (e.get_display() == litehtml::display_none ||
            (asRead && e.get_visibility() != litehtml::visibility_visible))
          return false;
        space(e);
        return true;
      },
      space);
}

bool isFormControlTag(const std::string& tag) {
  return tag == "input" || tag == "textarea" || tag == "select" || tag == "button";
}

}  // namespace

PageDocument::PageDocument(const std::string& html, const std::string& url,
                           PageResources& resources, PageContainer::Hooks hooks)
    : container_(url, resources, std::move(hooks)) {
  // The markup is bounded first; the container then counts each element the engine makes.
  document_ = litehtml::document::createFromUTF8(PageSource::boundedMarkup(html).c_str(),
                                                 &container_, &browserContext());
  if (!container_.endedEarly() || !document_->root()) return;
  // The page ends where the engine's bound fell: what it made past it goes.
  std::vector<std::pair<litehtml::element::ptr, litehtml::element::ptr>> past;
  // Cut-off elements are gathered first and taken out only after the walk, so the tree does not
  // change while it is walked. Their insides are not entered; each goes with its element.
  walk(
      *document_->root(),
      [&](const litehtml::element& e) {
        if (!PageContainer::isPastTheEnd(e)) return true;
        past.emplace_back(e.parent(), const_cast<litehtml::element&>(e).shared_from_this());
        return false;
      },
      [](const litehtml::element&) {});
  for (auto& [parent, child] : past)
    if (parent) parent->removeChild(child);
}

// Released in the body, before any member is destroyed, so the container the document was built
// with still exists while it goes.
PageDocument::~PageDocument() { document_.reset(); }

litehtml::element::ptr PageDocument::root() const { return document_->root(); }

int PageDocument::layout(int width, int height) {
  // The viewport is set before `media_changed`, so media queries see the new size. `render` is
  // given at least 1, even for a width of 0.
  container_.setViewport(width, height);
  document_->media_changed();
  document_->render(std::max(1, width));
  height_ = document_->height();
  return height_;
}

int PageDocument::width() const { return document_->width(); }

// The rightmost edge drawn on screen. Every element is walked with an explicit stack, and each
// frame adds its position to its parent's to get page coordinates. A clip limits the elements
// inside it: a child at x 10 with width 300, inside a parent with hidden overflow whose edge is at
// 200, counts as 200.
double PageDocument::shownWidth() const {
  double right = 0;
  auto root = document_->root();
  if (!root) return right;
  struct Frame {
    const litehtml::element* element;
    std::size_t next;
    double x, y;
    double clipRight;  // what an element around it lets show
  };
  auto start = [](const litehtml::element& e, double parentX, double parentY, double clipRight) {
    const auto& p = const_cast<litehtml::element&>(e).get_position();
    return Frame{&e, 0, parentX + p.x, parentY + p.y, clipRight};
  };
  std::vector<Frame> path{start(*root, 0, 0, HUGE_VAL)};
  while (!path.empty()) {
    Frame& f = path.back();
    const litehtml::element& e = *f.element;
    // `next == 0` marks the first visit. A hidden element is popped there with its whole inside.
    if (f.next == 0) {
      if (e.get_display() == litehtml::display_none ||
          e.get_visibility() != litehtml::visibility_visible) {
        path.pop_back();
        continue;
      }
      const auto& p = const_cast<litehtml::element&>(e).get_position();
      const double edge = f.x + p.width + e.padding_right() + e.border_right();
      // What has no size shows nothing; what lies wholly left of the page is off it; the root
      // stretches to whatever is inside it.
      if (p.width > 0 && p.height > 0 && edge > 0 && path.size() > 1)
        right = std::max(right, std::min(edge, f.clipRight));
      // Narrowed after the element itself is counted, so the clip applies only to what lies inside
      // it.
      if (e.get_overflow() != litehtml::overflow_visible) f.clipRight = std::min(f.clipRight, edge);
    }
    if (f.next < e.get_children_count()) {
      // `f` is not used after `push_back`, which can move the frames.
      const auto child = e.get_child(static_cast<int>(f.next++));
      path.push_back(start(*child, f.x, f.y, f.clipRight));
      continue;
    }
    path.pop_back();
  }
  return right;
}

bool PageDocument::wantsDeviceWidth() const {
  for (const auto& meta : select("meta")) {
    if (lower(attribute(*meta, "name")) != "viewport") continue;
    std::string content = lower(attribute(*meta, "content"));
    // For example, "Width = Device-Width, initial-scale=1" becomes
    // "width=device-width,initial-scale=1", whose first part matches.
    content.erase(std::remove_if(content.begin(), content.end(), isSpace), content.end());
    // Parts are split at a comma or a semicolon. The loop stops at the last part, even when it is
    // empty.
    for (std::size_t at = 0; at <= content.size();) {
      const auto comma = content.find_first_of(",;", at);
      const std::string part =
          content.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
      if (part == "width=device-width") return true;
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  return false;
}

DrawingList PageDocument::record() {
  DrawingList list;
  container_.recordInto(&list);
  // Everything the page draws, wherever it lies.
  const litehtml::position all(-(1 << 29), -(1 << 29), 1 << 30, 1 << 30);
  document_->draw(0, 0, 0, &all);
  // Unset again, so later drawing does not go into the list handed back.
  container_.recordInto(nullptr);
  return list;
}

// The first refresh meta that starts with a number. For example, "5; url='x'": the delay is 5, the
// rest trims to "url='x'", the text after '=' is "'x'", and the quotes come off, leaving x. A
// negative delay becomes 0; with no target, the empty address is resolved.
std::optional<PageDocument::Refresh> PageDocument::refresh() const {
  for (const auto& meta : select("meta")) {
    if (lower(attribute(*meta, "http-equiv")) != "refresh") continue;
    const std::string content = attribute(*meta, "content");
    char* end = nullptr;
    const double delay = std::strtod(content.c_str(), &end);
    if (end == content.c_str()) continue;
    std::string rest = content.substr(static_cast<std::size_t>(end - content.c_str()));
    // "5", "5; url=x", "5,URL='x'"
    auto start = rest.find_first_not_of(" \t;,");
    rest = start == std::string::npos ? "" : rest.substr(start);
    if (lower(rest).rfind("url", 0) == 0) {
      auto eq = rest.find_first_not_of(" \t", 3);
      // "url" followed by anything but '=' leaves no target.
      rest = eq != std::string::npos && rest[eq] == '=' ? rest.substr(eq + 1) : "";
    }
    auto a = rest.find_first_not_of(" \t'\"");
    auto b = rest.find_last_not_of(" \t'\"");
    std::string target = a == std::string::npos ? "" : rest.substr(a, b - a + 1);
    return Refresh{std::max(0.0, delay), target.empty()
                                             ? container_.resolve("", nullptr)
                                             : container_.resolve(target.c_str(), nullptr)};
  }
  return std::nullopt;
}

std::vector<PageDocument::Link> PageDocument::links() const {
  std::vector<Link> out;
  // Document order gives each link its number; links that are not shown take none.
  for (const auto& a : select("a[href]"))
    if (isShown(*a)) out.push_back({a, container_.resolve(attribute(*a, "href").c_str(), nullptr)});
  return out;
}

std::vector<litehtml::element::ptr> PageDocument::formControls() const {
  std::vector<litehtml::element::ptr> out;
  if (!document_ || !document_->root()) return out;
  walk(
      *document_->root(),
      [&](const litehtml::element& e) {
        // A control is not entered, so nothing inside a `button` or `select` is listed.
        if (!isFormControlTag(tagName(e))) return true;
        out.push_back(const_cast<litehtml::element&>(e).shared_from_this());
        return false;
      },
      [](const litehtml::element&) {});
  return out;
}

std::vector<litehtml::element::ptr> PageDocument::select(const std::string& selector) const {
  if (!document_ || !document_->root()) return {};
  return document_->root()->select_all(selector);
}

std::vector<litehtml::element::ptr> PageDocument::descendants(const litehtml::element& e,
                                                              const std::string& tag) {
  std::vector<litehtml::element::ptr> out;
  walk(
      e,
      [&](const litehtml::element& child) {
        // The element itself is left out. Hidden ones are kept, because every child is entered.
        if (&child != &e && tagName(child) == tag)
          out.push_back(const_cast<litehtml::element&>(child).shared_from_this());
        return true;
      },
      [](const litehtml::element&) {});
  return out;
}

std::string PageDocument::text() const {
  std::string out;
  if (document_ && document_->root()) collectText(*document_->root(), out, true);
  return trimmed(out);
}

Rect PageDocument::borderBox(const litehtml::element& e) {
  // The placement is the content box; padding and border widen it. For example, content at x 20
  // with width 100, padding 5 and border 1 on each side, gives x 14 with width 112.
  auto p = e.get_placement();
  return Rect(p.x - e.padding_left() - e.border_left(), p.y - e.padding_top() - e.border_top(),
              p.width + e.padding_left() + e.padding_right() + e.border_left() + e.border_right(),
              p.height + e.padding_top() + e.padding_bottom() + e.border_top() + e.border_bottom());
}

bool PageDocument::isShown(const litehtml::element& e) {
  // Visibility is taken from the element alone, while display none is looked for on every ancestor
  // too.
  if (e.get_visibility() != litehtml::visibility_visible) return false;
  for (auto* el = &e; el; el = el->parent().get())
    if (el->get_display() == litehtml::display_none) return false;
  return true;
}

std::string PageDocument::tagName(const litehtml::element& e) {
  // Text nodes have no tag; names are lowercased, so comparisons can use lowercase tags.
  if (isText(e)) return {};
  const char* name = e.get_tagName();
  return name ? lower(name) : std::string();
}

std::string PageDocument::attribute(const litehtml::element& e, const char* name) {
  const char* value = e.get_attr(name);
  return value ? value : "";
}

bool PageDocument::hasAttribute(const litehtml::element& e, const char* name) {
  return e.get_attr(name) != nullptr;
}

std::string PageDocument::textOf(const litehtml::element& e) {
  std::string out;
  // The element's own display does not count: an <option>'s text is read while it is hidden.
  if (isText(e))
    collectText(e, out, false);
  else
    for (std::size_t i = 0; i < e.get_children_count(); ++i)
      collectText(*e.get_child(static_cast<int>(i)), out, false);
  return trimmed(out);
}

void PageDocument::appendText(litehtml::element& e, const std::string& text) {
  auto node = std::make_shared<litehtml::el_text>(text.c_str(), document_);
  e.appendChild(node);
  // Styles are parsed after the node is added, when it has the element as its parent.
  node->parse_styles(false);
}

}  // namespace platform
