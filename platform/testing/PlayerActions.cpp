#include "platform/testing/PlayerActions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PictureWords.h"
#include "platform/testing/ScreenScan.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

std::shared_ptr<Window> keyWindow() { return Window::keyWindow(); }

// Views that handle a touch themselves; a tap on any other view is a tap on that spot.
bool takesTouches(const View& v) {
  return dynamic_cast<const Control*>(&v) || !v.gestureRecognizers().empty() ||
         dynamic_cast<const TableViewCell*>(&v) || dynamic_cast<const CollectionViewCell*>(&v) ||
         dynamic_cast<const TextView*>(&v);
}

// Whether a view drawn over another hides it from the player.
bool showsSomething(const View& v) {
  if (dynamic_cast<const AlertPanel*>(&v) || dynamic_cast<const ProgressHUD*>(&v)) return true;
  if (!v.backgroundColor().isClear() || v.layer().contents()) return true;
  if (auto* b = dynamic_cast<const Button*>(&v))
    return !b->currentTitle().empty() || b->currentImage() || b->currentBackgroundImage();
  return false;
}

// What a tap reached, named before the tap: a button known by its place ("button 1 of row 0.0")
// has none once the tap has taken its page away.
struct NamedBeforeTap {
  std::weak_ptr<const View> view;
  std::string name;
};
std::vector<NamedBeforeTap>& namedBeforeTap() {
  static std::vector<NamedBeforeTap> named;
  return named;
}

std::string name(const View& v) {
  // Only a place can be lost (a button's among others, a row's or an item's in a list the tap
  // reloaded): the one the player saw is the one before the tap. A name of its own is as the view
  // shows it now.
  auto isPlace = [](const std::string& name) {
    return name.find("(button ") != std::string::npos || startsWith(name, "row ") ||
           startsWith(name, "item ");
  };
  for (const auto& before : namedBeforeTap())
    if (before.view.lock().get() == &v && isPlace(before.name)) return before.name;
  return ScreenScan::describeView(v);
}

// What covers a view the player named: an alert whole, its buttons too, else the view on top.
std::string coverName(const View& hit) {
  for (const View* v = &hit; v; v = v->superview())
    if (dynamic_cast<const AlertPanel*>(v)) return name(*v);
  return name(hit);
}

// "1 link", "3 links"
std::string countOf(std::size_t count, const char* what) {
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

std::vector<std::string> graphemes(const std::string& text) {
  std::vector<std::string> out;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) {
    out.push_back(text);
    return out;
  }
  it->setText(u);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    std::string piece;
    u.tempSubStringBetween(start, end).toUTF8String(piece);
    out.push_back(piece);
  }
  return out;
}

// The alert or action sheet on top, if any.
std::shared_ptr<AlertPanel> topAlert(Window& w) {
  auto overlays = w.overlays();
  for (auto it = overlays.rbegin(); it != overlays.rend(); ++it)
    if (it->kind == Window::OverlayKind::Alert || it->kind == Window::OverlayKind::ActionSheet)
      if (auto panel = std::dynamic_pointer_cast<AlertPanel>(it->view)) return panel;
  return nullptr;
}

// Every view the player could mean by its text, in the order a tap looks at them.
std::vector<std::shared_ptr<View>> tapCandidates(Window& w) {
  std::vector<std::shared_ptr<View>> out;
  if (auto panel = topAlert(w))
    for (auto& b : panel->buttonViews()) out.push_back(b);
  ScreenScan scan(w);
  if (auto bar = scan.navigationBar()) {
    for (auto& v : bar->leftViews()) out.push_back(v);
    if (auto title = bar->titleView()) {
      for (auto& e : ScreenScan::elementsIn(*title, w.bounds())) out.push_back(e.view);
      out.push_back(title);
    }
    for (auto& v : bar->rightViews()) out.push_back(v);
  }
  for (const auto& e : scan.content()) {
    out.push_back(e.view);
    auto addInside = [&](View& container) {
      for (auto& inner : ScreenScan::elementsIn(container, e.frame)) out.push_back(inner.view);
    };
    if (auto* search = dynamic_cast<SearchBar*>(e.view.get())) {
      if (search->showsCancelButton()) out.push_back(search->cancelButton());
    } else if (auto* table = dynamic_cast<TableView*>(e.view.get())) {
      if (auto h = table->header()) out.push_back(h);
      if (auto v = table->tableHeaderView()) addInside(*v);
      for (int s = 0; s < table->numberOfSections(); ++s)
        if (auto v = table->headerViewForSection(s)) addInside(*v);
      for (auto& cell : table->visibleCells()) {
        addInside(*cell);
        out.push_back(cell);
      }
      for (int s = 0; s < table->numberOfSections(); ++s)
        if (auto v = table->footerViewForSection(s)) addInside(*v);
      if (auto v = table->tableFooterView()) addInside(*v);
      if (auto f = table->footer()) out.push_back(f);
    } else if (auto* cv = dynamic_cast<CollectionView*>(e.view.get())) {
      for (auto& cell : cv->visibleCells()) {
        addInside(*cell);
        out.push_back(cell);
      }
      if (auto f = cv->footer()) out.push_back(f);
    } else if (e.kind == ScreenElement::Kind::Web) {
      addInside(*e.view);
    }
  }
  if (auto bar = scan.tabBar())
    for (auto& b : bar->buttons()) out.push_back(b);
  return out;
}

template <class T>
std::shared_ptr<T> firstOnScreen(const std::function<bool(T&)>& accept = nullptr) {
  for (auto& v : findViewsOfClass<T>())
    if (!accept || accept(*v)) return v;
  return nullptr;
}

std::shared_ptr<View> editingField(Window& w) {
  View* first = w.firstResponderView();
  return first ? first->shared_from_this() : nullptr;
}

}  // namespace

namespace {

// A tap at `local` (the middle of what shows when absent) of the view, as a finger makes it,
// once nothing hides, disables or covers the view there. `landed` gets the view the touch went
// to; without `send` it only finds out whether the tap could be made.
ActionResult tapAt(View& view, std::optional<Point> local, std::shared_ptr<View>* landed = nullptr,
                   bool send = true) {
  Window* w = view.window();
  if (!w) return ActionResult::fail(name(view) + " is not on screen");
  auto keep = w->sharedAs<Window>();
  w->settleLayout();
  for (const View* v = &view; v; v = v->superview()) {
    if (v->isHidden())
      return ActionResult::fail(name(view) +
                                (v == &view ? " is hidden" : " is inside a hidden view"));
    if (v->alpha() < 0.01)
      return ActionResult::fail(name(view) +
                                (v == &view ? " is transparent" : " is inside a transparent view"));
    // A view that takes no touches itself (a row's text) passes the finger on: hit testing
    // below finds the first view under it that takes it, however its holders are set.
    if (!v->isUserInteractionEnabled() && takesTouches(view))
      return ActionResult::fail(name(view) + " does not take touches");
  }
  if (auto* control = dynamic_cast<const Control*>(&view); control && !control->isEnabled())
    return ActionResult::fail(name(view) + " is disabled");
  Rect visible = ScreenScan::visibleRect(view);
  if (visible.isEmpty()) return ActionResult::fail(name(view) + " is off screen");
  Point p = local ? view.convertPointToWindow(*local) : visible.center();
  if (!visible.contains(p)) return ActionResult::fail(name(view) + " is off screen there");
  if (w->isKeyboardVisible() && w->keyboardFrame().contains(p))
    return ActionResult::fail(name(view) + " is under the keyboard");
  auto hit = w->hitTest(p);
  if (!hit) return ActionResult::fail("nothing takes a touch at " + name(view));
  const bool reaches = hit.get() == &view || hit->isDescendantOf(&view) ||
                       (!takesTouches(view) && view.isDescendantOf(hit.get()));
  if (!reaches && (takesTouches(view) || showsSomething(*hit)))
    return ActionResult::fail(name(view) + " is covered by " + coverName(*hit));
  if (landed) *landed = hit;
  if (send) {
    auto& named = namedBeforeTap();
    named.clear();
    for (const View* v = hit.get(); v; v = v->superview())
      named.push_back({v->shared_from_this(), ScreenScan::describeView(*v)});
    named.push_back({view.shared_from_this(), ScreenScan::describeView(view)});
    w->sendTap(p);
  }
  return ActionResult::done();
}

// What a tap on `container` (a row, an item) landed on when it is a control of its own inside
// it, in the player's words; empty when the container itself took it.
std::string landedInside(const View& container, const std::shared_ptr<View>& landed) {
  if (!landed || landed.get() == &container) return {};
  for (View* v = landed.get(); v && v != &container; v = v->superview())
    if (takesTouches(*v)) return name(*v);
  return {};
}

// Whether a field shows `target`: a password field shows bullets, not its text.
bool showsInField(const View& v, const std::string& target) {
  auto* field = dynamic_cast<const TextField*>(&v);
  return field && !field->text().empty() && field->displayedText() == target;
}

// Whether `target` names the view: its whole text, or one line of a label of several.
bool names(const View& v, const std::string& target) {
  const std::string text = ScreenScan::textOf(v);
  if (text == target || showsInField(v, target)) return true;
  if (!dynamic_cast<const Label*>(&v)) return false;
  const auto lines = ScreenScan::paragraphsOf(text);
  return lines.size() > 1 && std::find(lines.begin(), lines.end(), target) != lines.end();
}

// Gap between two rects (0 when they touch or overlap).
double gapBetween(const Rect& a, const Rect& b) {
  const double dx = std::max({0.0, a.minX() - b.maxX(), b.minX() - a.maxX()});
  const double dy = std::max({0.0, a.minY() - b.maxY(), b.minY() - a.maxY()});
  return std::max(dx, dy);
}

// Whether a view takes the touches that land on it or inside it, as a tile or a cell does.
bool takesTouchesOnPath(const View& v, const Window& w) {
  for (const View* up = &v; up && up != &w; up = up->superview())
    if (takesTouches(*up)) return true;
  return false;
}

// A tap in the middle of a row, an item or a tile; `reached` names a control inside it that
// took the touch.
ActionResult tapHolder(View& holder) {
  std::shared_ptr<View> landed;
  auto result = tapAt(holder, std::nullopt, &landed);
  if (result) result.reached = landedInside(holder, landed);
  return result;
}

// The text view a hint names: the one drawn over (or holding) a label with that text, as the
// feedback form's hint shows through its empty text view.
std::shared_ptr<View> textViewWithHint(const std::string& hint) {
  for (auto& label :
       findViews([&](const View& v) { return dynamic_cast<const Label*>(&v) && names(v, hint); })) {
    const Rect spot = ScreenScan::visibleRect(*label);
    for (auto& textView : findViewsOfClass<TextView>())
      if (label->isDescendantOf(textView.get()) ||
          ScreenScan::visibleRect(*textView).contains(spot.center()))
        return textView;
  }
  return nullptr;
}

}  // namespace

ActionResult tapView(View& view) { return tapAt(view, std::nullopt); }

bool tapReachesControl(View& view) {
  Window* w = view.window();
  if (!w) return false;
  const Rect spot = ScreenScan::visibleRect(view);
  if (spot.isEmpty()) return false;
  auto hit = w->hitTest(spot.center());
  if (hit && takesTouchesOnPath(*hit, *w)) return true;
  return labelledControl(view) != nullptr;
}

std::shared_ptr<View> labelledControl(View& caption) {
  // How far a caption may sit from what it names: a tile's name under it, a switch's beside.
  constexpr double kReach = 24;
  Window* w = caption.window();
  if (!w) return nullptr;
  w->settleLayout();
  const Rect spot = ScreenScan::visibleRect(caption);
  if (spot.isEmpty()) return nullptr;
  auto hit = w->hitTest(spot.center());
  if (!hit || takesTouchesOnPath(*hit, *w)) return nullptr;
  // Only what shares the caption's holder: a tile and its name, a button and the text beside
  // it. A bar's title names no control.
  View* scope = caption.superview();
  for (View* up = scope; up; up = up->superview())
    if (dynamic_cast<NavigationBar*>(up) || dynamic_cast<TabBar*>(up)) return nullptr;
  if (!scope || scope == w) return nullptr;
  std::shared_ptr<View> best;
  double bestGap = kReach;
  for (auto& v :
       findViews([&](const View& c) { return &c != &caption && takesTouches(c); }, scope)) {
    if (auto* control = dynamic_cast<const Control*>(v.get()); control && !control->isEnabled())
      continue;
    const Rect r = ScreenScan::visibleRect(*v);
    if (r.isEmpty()) continue;
    const bool under = spot.midX() >= r.minX() && spot.midX() <= r.maxX();
    const bool beside = spot.midY() >= r.minY() && spot.midY() <= r.maxY();
    const double gap = gapBetween(spot, r);
    if ((under || beside) && gap <= bestGap) {
      best = v;
      bestGap = gap;
    }
  }
  return best;
}

namespace {

// What `target` names on screen, in the order a tap looks: a view, or a segment of a
// segmented control.
struct Named {
  std::shared_ptr<View> view;
  int segment = -1;
  // A link of the web page `view`, by its number.
  std::optional<std::size_t> link = std::nullopt;
  // Where in `view` words drawn in its picture show.
  std::optional<Point> at = std::nullopt;
  // A picture of the web page `view`, by its place in pagePictures().
  std::optional<std::size_t> picture = std::nullopt;
  // What a tap by some of its words took, as the player tells it ("link 3 \"...\"").
  std::string reached = {};
};

// The point of the view where its picture shows `words`, if it does.
std::optional<Point> wordsAt(const View& v, const std::string& words) {
  const auto image = ScreenScan::pictureOf(v);
  const auto* text = image ? pictureText(image->name()) : nullptr;
  if (!text) return std::nullopt;
  for (const auto& word : text->words)
    if (word.text == words) return wordPoint(*text, word, v.bounds().size);
  return std::nullopt;
}

// "link 3 \"分享\"": a link of a web page as the player tells it from the others.
std::string linkName(std::size_t index, const std::string& text) {
  return "link " + std::to_string(index) + " \"" + text + "\"";
}

// Which of the candidates a tap would take, or why it takes none: more than one.
std::optional<Named> onlyOne(const std::vector<std::pair<Named, std::string>>& found,
                             const std::string& said, std::string& ambiguous) {
  if (found.size() == 1) return found.front().first;
  if (found.empty()) return std::nullopt;
  ambiguous = std::to_string(found.size()) + " things on screen " + said + ":";
  for (std::size_t i = 0; i < found.size(); ++i) ambiguous += (i ? ", " : " ") + found[i].second;
  const bool links = std::any_of(found.begin(), found.end(),
                                 [](const auto& one) { return one.first.link.has_value(); });
  ambiguous += links ? " (nothing tapped: name one by more of its words, or a link by its number "
                       "with link N)"
                     : " (nothing tapped: name one by more of its words)";
  return std::nullopt;
}

// Links of the web pages on screen whose words `accept` takes, one for each address.
std::vector<std::pair<Named, std::string>> linksReading(
    const std::function<bool(const std::string&)>& accept) {
  std::vector<std::pair<Named, std::string>> found;
  for (auto& web : findViewsOfClass<WebView>()) {
    const auto texts = web->pageLinkTexts();
    const auto links = web->pageLinks();
    std::vector<std::string> addresses;
    for (std::size_t i = 0; i < texts.size() && i < links.size(); ++i) {
      if (!accept(texts[i])) continue;
      // Two links to one address are one place to go.
      if (std::find(addresses.begin(), addresses.end(), links[i]) != addresses.end()) continue;
      addresses.push_back(links[i]);
      found.push_back({Named{web, -1, i}, linkName(i, texts[i])});
    }
  }
  return found;
}

std::string lowerAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Whether `text` holds every blank-separated word of `words` (Latin letters in either case).
bool holdsWords(const std::string& text, const std::string& words) {
  const std::string haystack = lowerAscii(text);
  bool any = false;
  for (const auto& word : split(lowerAscii(words), " ")) {
    if (word.empty()) continue;
    if (haystack.find(word) == std::string::npos) return false;
    any = true;
  }
  return any;
}

// What a row or an item reads: the texts of its labels, in reading order.
std::string cellText(View& cell) {
  std::string text;
  for (const auto& e : ScreenScan::elementsIn(cell, ScreenScan::visibleRect(cell)))
    if (e.kind == ScreenElement::Kind::Label)
      text += (text.empty() ? "" : " ") + ScreenScan::textOf(*e.view);
  return text;
}

// When no text on screen is `words` whole: the link, button, row or item whose text holds them.
std::optional<Named> findByWords(const std::string& words, std::string& ambiguous) {
  if (trim(words).empty()) return std::nullopt;
  auto found = linksReading([&](const std::string& text) { return holdsWords(text, words); });
  for (auto& v : findViews([](const View& v) {
         return dynamic_cast<const Button*>(&v) || dynamic_cast<const TableViewCell*>(&v) ||
                dynamic_cast<const CollectionViewCell*>(&v);
       })) {
    std::string text;
    if (auto* button = dynamic_cast<Button*>(v.get()))
      text = button->currentTitle();
    else
      text = cellText(*v);
    if (ScreenScan::visibleRect(*v).isEmpty() || !holdsWords(text, words)) continue;
    std::string said = ScreenScan::describeView(*v);
    if (!dynamic_cast<Button*>(v.get())) said += " \"" + text + "\"";
    found.push_back({Named{v}, said});
  }
  auto named = onlyOne(found, "hold \"" + words + "\"", ambiguous);
  if (named) named->reached = found.front().second;
  return named;
}

std::optional<Named> findNamed(Window& w, const std::string& target, std::string& ambiguous) {
  if (startsWith(target, "#") && target.size() > 1) {
    auto v = findViewWithAccessibilityId(target.substr(1));
    if (!v) return std::nullopt;
    return Named{v};
  }
  const auto candidates = tapCandidates(w);
  // What shows the text, in reading order: a text, or words drawn in a picture where they show
  // (a switch's half, a poster's button).
  for (auto& v : candidates) {
    if (ScreenScan::textOf(*v) == target) return Named{v};
    if (auto at = wordsAt(*v, target)) return Named{v, -1, std::nullopt, at};
  }
  for (auto& control : findViewsOfClass<SegmentedControl>())
    for (int i = 0; i < control->numberOfSegments(); ++i)
      if (control->titleForSegment(i) == target) return Named{control, i};
  for (auto& v : candidates)
    if (names(*v, target)) return Named{v};
  // Then by what it is labelled for the player (a web page's field by its <label> or name).
  for (auto& v : candidates)
    if (v->accessibilityLabel() == target) return Named{v};
  // A button with no name of its own, by its place: "button 2 of row 0.3".
  if (auto button = ScreenScan::buttonAtPlace(w, target)) return Named{button};
  // A link of a web page by its words, as a field of it is by its label.
  // Links of one text to different addresses are told apart by their numbers.
  if (auto link = onlyOne(linksReading([&](const std::string& text) { return text == target; }),
                          "read \"" + target + "\"", ambiguous))
    return link;
  if (!ambiguous.empty()) return std::nullopt;
  // A picture of a web page by the name the screen gives it.
  for (auto& web : findViewsOfClass<WebView>()) {
    const auto pictures = web->pagePictures();
    for (std::size_t i = 0; i < pictures.size(); ++i)
      if (pictures[i].name == target) return Named{web, -1, std::nullopt, std::nullopt, i};
  }
  return std::nullopt;
}

// Whether a view is a field or button inside a web page.
bool isInWebPage(const View& v) {
  for (const View* p = v.superview(); p; p = p->superview())
    if (dynamic_cast<const WebView*>(p)) return true;
  return false;
}

// Scrolls the scroll views around `inside`, innermost first, as a player's finger does, until
// `rect` (window points) shows in each.
void scrollRectIntoView(View& inside, Rect rect) {
  for (View* p = &inside; p; p = p->superview()) {
    auto* scroll = dynamic_cast<ScrollView*>(p);
    if (!scroll || !scroll->isScrollEnabled() || scroll == &inside) continue;
    const Rect shown = scroll->convertRectToWindow(scroll->bounds());
    if (rect.minY() >= shown.minY() && rect.maxY() <= shown.maxY()) continue;
    const double before = scroll->contentOffset().y;
    scroll->dragBy(0, shown.midY() - rect.midY());
    rect.origin.y += before - scroll->contentOffset().y;
  }
}

// A web page's field or button that the player names (by its text, placeholder, label or
// name) further down the page than the screen shows: scrolled into view.
bool revealWebField(const std::string& target) {
  for (auto& web : findViewsOfClass<WebView>()) {
    auto fields = findViews(
        [&](const View& v) {
          if (!isInWebPage(v) || v.isHidden() ||
              (!dynamic_cast<const Control*>(&v) && !dynamic_cast<const TextView*>(&v)))
            return false;
          auto* field = dynamic_cast<const TextField*>(&v);
          return ScreenScan::textOf(v) == target || v.accessibilityLabel() == target ||
                 (field && field->placeholder() == target);
        },
        web.get(), true);
    for (auto& v : fields) {
      scrollRectIntoView(*v, v->convertRectToWindow(v->bounds()));
      return true;
    }
  }
  return false;
}

ActionResult notNamed(const std::string& target) {
  if (startsWith(target, "#") && target.size() > 1) {
    // A view the window holds but does not show (hidden until a login, scrolled away): the
    // reason it cannot be tapped says why it is not seen. Nothing is tapped.
    const std::string id = target.substr(1);
    auto held =
        findViews([&](const View& v) { return v.accessibilityIdentifier() == id; }, nullptr, true);
    if (!held.empty()) {
      auto why = tapAt(*held.front(), std::nullopt, nullptr, false);
      if (!why) return why;
    }
    return ActionResult::fail("nothing with the id " + target + " on screen");
  }
  return ActionResult::fail("nothing with the text \"" + target + "\" on screen");
}

// A web view on screen that shows its page cut off: the page goes on below the view, which
// does not scroll (a news page shown whole at its frame). How much lies out of reach, in page
// points, and the view.
struct CutOffPage {
  std::shared_ptr<WebView> web;
  long long below = 0;
};
std::optional<CutOffPage> cutOffPage() {
  for (auto& web : findViewsOfClass<WebView>()) {
    const auto& scroll = web->scrollView();
    if (!scroll || scroll->isScrollEnabled()) continue;
    const Rect visible = ScreenScan::visibleRect(*web);
    if (visible.isEmpty()) continue;
    const auto below = static_cast<long long>(std::floor(web->pageBelow(visible)));
    if (below > 0) return CutOffPage{web, below};
  }
  return std::nullopt;
}

// What the player reads when a cut-off page is asked to move or to show what lies below.
std::string cutOffSaid(const CutOffPage& page) {
  return "the page does not scroll: its " + groupedDigits(page.below) +
         " px below stay out of view (link N follows a link there; link lists them)";
}

// A tap on what `frameOf` places on the web page (window points), scrolled to first when it
// lies further down.
ActionResult tapOnPage(WebView& web, const std::function<std::optional<Rect>()>& frameOf,
                       const std::string& missing, const std::string& what,
                       const std::string& way = {}) {
  auto frame = frameOf();
  if (!frame) return ActionResult::fail(missing);
  // From inside the page's own scroll view out, through any that hold the web view.
  const auto& pageScroll = web.scrollView();
  View& inside = pageScroll && !pageScroll->subviews().empty()
                     ? static_cast<View&>(*pageScroll->subviews().front())
                     : static_cast<View&>(web);
  scrollRectIntoView(inside, *frame);
  frame = frameOf();
  if (!frame) return ActionResult::fail(missing);
  if (pageScroll && !pageScroll->isScrollEnabled() &&
      !ScreenScan::visibleRect(web).contains(frame->center()))
    return ActionResult::fail(what +
                              " lies below the part of the page the view shows, and the "
                              "page does not scroll" +
                              way);
  return tapAt(web, web.convertPointFromWindow(frame->center()));
}

ActionResult tapLink(WebView& web, std::size_t index) {
  const auto words = web.pageLinkTexts();
  const std::string number = "link " + std::to_string(index);
  return tapOnPage(
      web, [&] { return web.linkFrameInWindow(index); },
      "the page has no link " + std::to_string(index),
      index < words.size() && !words[index].empty()
          ? number + " " + ScreenScan::quoted(words[index])
          : number,
      " (" + number + " follows it)");
}

ActionResult tapPagePicture(WebView& web, std::size_t index) {
  return tapOnPage(
      web,
      [&]() -> std::optional<Rect> {
        const auto pictures = web.pagePictures();
        if (index >= pictures.size()) return std::nullopt;
        return pictures[index].frameInWindow;
      },
      "the page no longer shows that picture", "the picture");
}

// A tap where a picture shows the words named; `reached` says what took it when that is not
// the picture (the button over a switch's half, over a poster's drawn button).
ActionResult tapWords(View& view, Point at) {
  std::shared_ptr<View> landed;
  auto result = tapAt(view, at, &landed);
  if (result && landed && landed.get() != &view) result.reached = name(*landed);
  return result;
}

ActionResult tapNamedView(const Named& named) {
  if (named.link) return tapLink(static_cast<WebView&>(*named.view), *named.link);
  if (named.picture) return tapPagePicture(static_cast<WebView&>(*named.view), *named.picture);
  if (named.at) return tapWords(*named.view, *named.at);
  if (named.segment >= 0)
    return tapSegment(static_cast<SegmentedControl&>(*named.view), named.segment);
  return tapView(*named.view);
}

// What `target` names: its whole text first (a web page's field further down scrolled to),
// then some of its words; `ambiguous` says why nothing is, when more than one thing is.
std::optional<Named> findTarget(Window& w, const std::string& target, std::string& ambiguous) {
  auto named = findNamed(w, target, ambiguous);
  if (!named && ambiguous.empty() && revealWebField(target))
    named = findNamed(w, target, ambiguous);
  if (!named && ambiguous.empty() && !startsWith(target, "#"))
    named = findByWords(target, ambiguous);
  return named;
}

// A tap on what some of its words named says what it took.
ActionResult sayingWhatWasTaken(ActionResult result, const Named& named) {
  if (result && result.reached.empty()) result.reached = named.reached;
  return result;
}

}  // namespace

ActionResult tap(const std::string& target) {
  auto w = keyWindow();
  if (!w) return ActionResult::fail("no key window");
  std::string ambiguous;
  auto named = findTarget(*w, target, ambiguous);
  if (!ambiguous.empty()) return ActionResult::fail(ambiguous);
  return named ? sayingWhatWasTaken(tapNamedView(*named), *named) : notNamed(target);
}

ActionResult tapNamed(const std::string& target) {
  auto w = keyWindow();
  if (!w) return ActionResult::fail("no key window");
  std::string ambiguous;
  auto named = findTarget(*w, target, ambiguous);
  if (!ambiguous.empty()) return ActionResult::fail(ambiguous);
  if (!named) return notNamed(target);
  if (named->segment >= 0 || named->link || named->at || named->picture || !named->reached.empty())
    return sayingWhatWasTaken(tapNamedView(*named), *named);
  if (takesTouches(*named->view)) return tapHolder(*named->view);
  auto control = labelledControl(*named->view);
  std::shared_ptr<View> landed;
  if (!control) {
    // The text of a row or a tile: the finger's touch goes to what holds it.
    auto result = tapAt(*named->view, std::nullopt, &landed);
    if (result)
      for (View* v = landed.get(); v; v = v->superview())
        if (takesTouches(*v)) {
          result.reached = name(*v);
          break;
        }
    return result;
  }
  auto result = tapAt(*control, std::nullopt, &landed);
  if (result) {
    std::string inside = landedInside(*control, landed);
    result.reached = inside.empty() ? name(*control) : inside;
  }
  return result;
}

ActionResult tapSegment(SegmentedControl& control, int index) {
  if (index < 0 || index >= control.numberOfSegments())
    return ActionResult::fail(name(control) + " has no segment " + std::to_string(index));
  if (!control.isSegmentEnabled(index))
    return ActionResult::fail("the segment \"" + control.titleForSegment(index) + "\" is disabled");
  const Rect b = control.bounds();
  const double width = b.width() / control.numberOfSegments();
  Point middle{b.minX() + width * (index + 0.5), b.midY()};
  if (control.segmentAt(middle) != index) {
    // Segments of their own widths: the first spot along the middle line that is this one.
    for (double x = b.minX() + 0.5; x < b.maxX(); x += 1)
      if (control.segmentAt({x, b.midY()}) == index) {
        middle.x = x + 0.5;
        break;
      }
  }
  return tapAt(control, middle);
}

std::vector<CaptionedSwitch> switchesOnScreen() {
  std::vector<CaptionedSwitch> out;
  for (auto& control : findViewsOfClass<Switch>()) {
    const Rect r = ScreenScan::visibleRect(*control);
    // The first text of its row names it; outside a row, the first text level with it on its
    // left, as "消息提醒" names the switch at the end of its line.
    View* scope = control->superview();
    for (View* v = scope; v; v = v->superview())
      if (dynamic_cast<TableViewCell*>(v)) {
        scope = v;
        break;
      }
    std::string caption;
    if (scope)
      for (const auto& e : ScreenScan::elementsIn(*scope, ScreenScan::visibleRect(*scope))) {
        if (e.kind != ScreenElement::Kind::Label || e.frame.minX() >= r.minX()) continue;
        const double reach = std::max(r.height(), e.frame.height()) / 2;
        if (std::abs(e.frame.midY() - r.midY()) < reach) {
          caption = ScreenScan::textOf(*e.view);
          break;
        }
      }
    out.push_back({control, caption});
  }
  return out;
}

ActionResult flipSwitch(const std::string& caption) {
  auto all = switchesOnScreen();
  if (all.empty()) return ActionResult::fail("no switch on screen");
  if (caption.empty()) {
    if (all.size() == 1) return tapView(*all.front().control);
    return ActionResult::fail(std::to_string(all.size()) +
                              " switches on screen: name one by its caption or number");
  }
  std::string captions;
  for (auto& s : all) {
    if (s.caption == caption) return tapView(*s.control);
    captions += (captions.empty() ? "" : ", ") +
                (s.caption.empty() ? std::string("(no caption)") : "\"" + s.caption + "\"");
  }
  return ActionResult::fail("no switch captioned \"" + caption +
                            "\" on screen (the switches: " + captions + ")");
}

ActionResult flipSwitch(int index) {
  auto all = switchesOnScreen();
  if (index < 0 || index >= static_cast<int>(all.size()))
    return ActionResult::fail("there is no switch " + std::to_string(index) + " (" +
                              std::to_string(all.size()) + " on screen)");
  return tapView(*all[static_cast<std::size_t>(index)].control);
}

ActionResult typeInto(View& target, const std::string& text) {
  View* field = &target;
  if (auto* bar = dynamic_cast<SearchBar*>(&target)) field = bar->textField().get();
  auto* textField = dynamic_cast<TextField*>(field);
  auto* textView = dynamic_cast<TextView*>(field);
  if (!textField && !textView) return ActionResult::fail(name(target) + " takes no typing");
  if (!field->isFirstResponder()) {
    if (auto tapped = tapView(*field); !tapped) return tapped;
    if (!field->isFirstResponder())
      return ActionResult::fail(name(target) + " did not begin editing");
  }
  auto keep = field->shared_from_this();
  for (const auto& key : graphemes(text)) {
    if (textField) {
      if (key == "\n" || key == "\r\n")
        textField->pressReturn();
      else
        textField->insertText(key);
    } else {
      textView->insertText(key);
    }
    if (!field->isFirstResponder()) break;
  }
  return ActionResult::done();
}

std::shared_ptr<View> fieldNamed(const std::string& fieldName) {
  auto w = keyWindow();
  if (!w) return nullptr;
  std::shared_ptr<View> field;
  if (fieldName.empty()) {
    field = editingField(*w);
  } else if (startsWith(fieldName, "#")) {
    field = findViewWithAccessibilityId(fieldName.substr(1));
  } else {
    // A field labelled so (a web page's by its <label> or name) if none shows the text.
    auto find = [&]() -> std::shared_ptr<View> {
      std::shared_ptr<View> labelled;
      for (auto& v : findViews([](const View& v) {
             return dynamic_cast<const TextField*>(&v) || dynamic_cast<const TextView*>(&v) ||
                    dynamic_cast<const SearchBar*>(&v);
           })) {
        if (dynamic_cast<const TextField*>(v.get()) && dynamic_cast<SearchBar*>(v->superview()))
          continue;
        bool named = ScreenScan::textOf(*v) == fieldName || showsInField(*v, fieldName);
        if (auto* f = dynamic_cast<TextField*>(v.get()))
          named = named || f->placeholder() == fieldName;
        if (auto* s = dynamic_cast<SearchBar*>(v.get()))
          named = named || s->placeholder() == fieldName;
        if (named) return v;
        if (!labelled && v->accessibilityLabel() == fieldName) labelled = v;
      }
      return labelled;
    };
    field = find();
    // A web page's field further down is scrolled to.
    if (!field && revealWebField(fieldName)) field = find();
  }
  if (!field && !fieldName.empty() && !startsWith(fieldName, "#"))
    field = textViewWithHint(fieldName);
  return field;
}

ActionResult type(const std::string& fieldName, const std::string& text) {
  auto w = keyWindow();
  if (!w) return ActionResult::fail("no key window");
  auto field = fieldNamed(fieldName);
  if (!field && fieldName.empty()) return ActionResult::fail("no field is being edited");
  if (!field) return ActionResult::fail("no field \"" + fieldName + "\" on screen");
  return typeInto(*field, text);
}

ActionResult pressReturn() {
  auto w = keyWindow();
  auto field = w ? editingField(*w) : nullptr;
  if (!field) return ActionResult::fail("no field is being edited");
  if (auto* f = dynamic_cast<TextField*>(field.get()))
    f->pressReturn();
  else if (auto* t = dynamic_cast<TextView*>(field.get()))
    t->insertText("\n");
  return ActionResult::done();
}

ActionResult deleteBackward(int times) {
  auto w = keyWindow();
  auto field = w ? editingField(*w) : nullptr;
  if (!field) return ActionResult::fail("no field is being edited");
  for (int i = 0; i < times; ++i) {
    if (auto* f = dynamic_cast<TextField*>(field.get()))
      f->deleteBackward();
    else if (auto* t = dynamic_cast<TextView*>(field.get()))
      t->deleteBackward();
  }
  return ActionResult::done();
}

ActionResult clearField() {
  auto w = keyWindow();
  auto* f = w ? dynamic_cast<TextField*>(w->firstResponderView()) : nullptr;
  if (!f) return ActionResult::fail("no field is being edited");
  if (!f->isClearButtonShown()) return ActionResult::fail(name(*f) + " shows no clear button");
  f->clearText();
  return ActionResult::done();
}

// The places of a list's section, said where one past them is asked for: "section 0 has rows
// 0.0 to 0.19".
std::string placesOf(int sections, int section, int count, const std::string& what) {
  if (section < 0 || section >= sections)
    return sections == 1 ? "it has only section 0"
                         : "it has sections 0 to " + std::to_string(sections - 1);
  const std::string s = std::to_string(section);
  if (count == 0) return "section " + s + " has no " + what + "s";
  if (count == 1) return "section " + s + " has only " + what + " " + s + ".0";
  return "section " + s + " has " + what + "s " + s + ".0 to " + s + "." +
         std::to_string(count - 1);
}

ActionResult pickRow(TableView& table, int row, int section) {
  if (section < 0 || section >= table.numberOfSections() || row < 0 ||
      row >= table.numberOfRows(section))
    return ActionResult::fail("the table has no row " + IndexPath{section, row}.describe() + ": " +
                              placesOf(table.numberOfSections(), section,
                                       section >= 0 && section < table.numberOfSections()
                                           ? table.numberOfRows(section)
                                           : 0,
                                       "row"));
  IndexPath path{section, row};
  auto cell = table.cellForRow(path);
  if (!cell || ScreenScan::visibleRect(*cell).height() < cell->bounds().height() / 2) {
    table.scrollToRow(path, TableViewScrollPosition::None, false);
    cell = table.cellForRow(path);
  }
  if (!cell) return ActionResult::fail("row " + path.describe() + " has no cell");
  return tapHolder(*cell);
}

ActionResult pickRow(int row, int section) {
  auto table = firstOnScreen<TableView>();
  if (!table) return ActionResult::fail("no table on screen");
  return pickRow(*table, row, section);
}

ActionResult pickItem(CollectionView& cv, int item, int section) {
  if (section < 0 || section >= cv.numberOfSections() || item < 0 ||
      item >= cv.numberOfItems(section))
    return ActionResult::fail(
        "the collection has no item " + IndexPath{section, item}.describe() + ": " +
        placesOf(cv.numberOfSections(), section,
                 section >= 0 && section < cv.numberOfSections() ? cv.numberOfItems(section) : 0,
                 "item"));
  IndexPath path{section, item};
  auto cell = cv.cellForItem(path);
  if (!cell) {
    cv.scrollToItem(path,
                    kCollectionViewScrollPositionCenteredVertically |
                        kCollectionViewScrollPositionCenteredHorizontally,
                    false);
    cell = cv.cellForItem(path);
  }
  if (!cell) return ActionResult::fail("item " + path.describe() + " has no cell");
  return tapHolder(*cell);
}

ActionResult pickItem(int item, int section) {
  auto cv = firstOnScreen<CollectionView>();
  if (!cv) return ActionResult::fail("no collection on screen");
  return pickItem(*cv, item, section);
}

ActionResult deleteRow(int row, int section) {
  auto table = firstOnScreen<TableView>();
  if (!table) return ActionResult::fail("no table on screen");
  IndexPath path{section, row};
  if (row < 0 || section < 0 || section >= table->numberOfSections() ||
      row >= table->numberOfRows(section))
    return ActionResult::fail("the table has no row " + path.describe());
  if (!table->cellForRow(path)) table->scrollToRow(path, TableViewScrollPosition::None, false);
  if (!table->swipeToDelete(path))
    return ActionResult::fail("row " + path.describe() + " cannot be deleted");
  table->window()->settleLayout();
  auto button = table->cellForRow(path)->deleteConfirmationButton();
  return tapView(*button);
}

ActionResult tapSectionIndex(const std::string& title) {
  auto table =
      firstOnScreen<TableView>([](TableView& t) { return !t.sectionIndexTitles().empty(); });
  if (!table) return ActionResult::fail("no table with a section index on screen");
  const auto& titles = table->sectionIndexTitles();
  auto it = std::find(titles.begin(), titles.end(), title);
  if (it == titles.end()) return ActionResult::fail("the section index has no \"" + title + "\"");
  table->tapSectionIndex(static_cast<int>(it - titles.begin()));
  return ActionResult::done();
}

ActionResult scroll(ScrollView& sv, double dx, double dy) {
  if (!sv.isScrollEnabled()) return ActionResult::fail(name(sv) + " does not scroll");
  sv.dragBy(dx, dy);
  return ActionResult::done();
}

ActionResult scroll(double dx, double dy) {
  auto sv = firstOnScreen<ScrollView>([](ScrollView& s) {
    return s.isScrollEnabled() && !dynamic_cast<TextView*>(&s) &&
           !dynamic_cast<WebView*>(s.superview());
  });
  if (!sv) return ActionResult::fail("nothing on screen scrolls");
  return scroll(*sv, dx, dy);
}

namespace {

// The most screenfuls "scroll to" looks through: a list or a page longer than this is searched
// no further.
constexpr int kMostScreenfuls = 200;
// A screenful leaves this much of the last one in view, for the eye to follow.
constexpr double kScreenfulShare = 0.8;

// Whether the view's content shrank below its offset (a list reloaded shorter, a shorter page):
// the next touch brings it back into range, however little of the content is left.
bool isStranded(const ScrollView& sv) {
  return std::abs(sv.contentOffset().y - sv.offsetInRange().y) >= 1;
}

// The view whose scrolling a player means by "scroll": the largest that moves up and down.
std::shared_ptr<ScrollView> scrollingView() {
  std::shared_ptr<ScrollView> best;
  double bestArea = 0;
  for (auto& sv : findViewsOfClass<ScrollView>()) {
    if (!sv->isScrollEnabled() || sv->isPagingEnabled() || dynamic_cast<TextView*>(sv.get()))
      continue;
    if (sv->maximumContentOffset().y - sv->minimumContentOffset().y < 1 && !isStranded(*sv))
      continue;
    const Rect shown = ScreenScan::visibleRect(*sv);
    if (shown.width() * shown.height() > bestArea) {
      best = sv;
      bestArea = shown.width() * shown.height();
    }
  }
  return best;
}

// What the player calls the scrolling view.
std::string scrollingName(const ScrollView& sv) {
  if (dynamic_cast<const TableView*>(&sv)) return "the list";
  if (dynamic_cast<const CollectionView*>(&sv)) return "the collection";
  if (dynamic_cast<const WebView*>(sv.superview()) ||
      !findViewsOfClass<WebView>(const_cast<ScrollView*>(&sv)).empty())
    return "the page";
  return "the scroll view";
}

// Drags the view by up to a screenful down (positive) or up; false when it is at that end. A
// view past its end is brought back into range by the touch, whichever way the finger drags.
bool dragScreenful(ScrollView& sv, int direction) {
  const double step = ScreenScan::visibleRect(sv).height() * kScreenfulShare;
  const double offset = sv.contentOffset().y;
  const double room =
      direction > 0 ? sv.maximumContentOffset().y - offset : offset - sv.minimumContentOffset().y;
  if (room < 1 && !isStranded(sv)) return false;
  sv.dragBy(0, -direction * std::clamp(room, 0.0, step));
  return true;
}

// Drags the view to the offset `y` (within its bounds).
void dragTo(ScrollView& sv, double y) { sv.dragBy(0, sv.contentOffset().y - y); }

}  // namespace

ActionResult scrollScreen(ScrollMove move) {
  auto sv = scrollingView();
  if (!sv) {
    if (auto cut = cutOffPage()) return ActionResult::fail(cutOffSaid(*cut));
    return ActionResult::fail(findViewsOfClass<ScrollView>().empty()
                                  ? "nothing on screen scrolls up or down"
                                  : "what is on screen shows whole: nothing lies above or below");
  }
  switch (move) {
    case ScrollMove::Down:
      if (!dragScreenful(*sv, 1))
        return ActionResult::fail(scrollingName(*sv) + " is at its end: nothing more below");
      break;
    case ScrollMove::Up:
      if (!dragScreenful(*sv, -1))
        return ActionResult::fail(scrollingName(*sv) + " is at its top already");
      break;
    case ScrollMove::Top:
      if (std::abs(sv->contentOffset().y - sv->minimumContentOffset().y) < 1)
        return ActionResult::fail(scrollingName(*sv) + " is at its top already");
      dragTo(*sv, sv->minimumContentOffset().y);
      break;
  }
  return ActionResult::done();
}

ActionResult scrollToText(const std::string& text) {
  auto shows = [&] { return describeScreen().find(text) != std::string::npos; };
  if (shows()) return ActionResult::done();
  auto sv = scrollingView();
  if (!sv) {
    if (auto cut = cutOffPage(); cut && cut->web->pageText().find(text) != std::string::npos)
      return ActionResult::fail("\"" + text +
                                "\" is on the page below the view: " + cutOffSaid(*cut));
    return ActionResult::fail("\"" + text + "\" is not on screen, and nothing scrolls");
  }
  const double start = sv->contentOffset().y;
  int screenfuls = 0;
  while (screenfuls++ < kMostScreenfuls && dragScreenful(*sv, 1))
    if (shows()) return ActionResult::done();
  // Then from the top, down to where it began.
  dragTo(*sv, sv->minimumContentOffset().y);
  if (shows()) return ActionResult::done();
  while (screenfuls++ < kMostScreenfuls && sv->contentOffset().y < start && dragScreenful(*sv, 1))
    if (shows()) return ActionResult::done();
  dragTo(*sv, start);
  return ActionResult::fail(
      "\"" + text + "\" shows nowhere in " + scrollingName(*sv) +
      (screenfuls > kMostScreenfuls
           ? " (looked through its first " + std::to_string(kMostScreenfuls) + " screenfuls)"
           : ""));
}

ActionResult page(int index) {
  auto sv = firstOnScreen<ScrollView>([](ScrollView& s) { return s.isPagingEnabled(); });
  if (!sv) return ActionResult::fail("no paged view on screen");
  const bool across = sv->contentSize().width > sv->bounds().width();
  const double size = across ? sv->bounds().width() : sv->bounds().height();
  const double extent = across ? sv->contentSize().width : sv->contentSize().height;
  const int pages = size > 0 ? static_cast<int>(std::ceil(extent / size - 1e-9)) : 0;
  if (index < 0 || index >= pages)
    return ActionResult::fail("there is no page " + std::to_string(index) + " (" +
                              countOf(static_cast<std::size_t>(pages), "page") + ")");
  const double offset = across ? sv->contentOffset().x : sv->contentOffset().y;
  const double move = offset - index * size;
  return across ? scroll(*sv, move, 0) : scroll(*sv, 0, move);
}

ActionResult pullToRefresh() {
  auto sv = firstOnScreen<ScrollView>([](ScrollView& s) { return static_cast<bool>(s.header()); });
  if (!sv) return ActionResult::fail("nothing on screen pulls to refresh");
  auto header = sv->header();
  if (header->isRefreshing()) return ActionResult::fail("it is already refreshing");
  if (!sv->bounces() || !sv->isScrollEnabled())
    return ActionResult::fail(name(*sv) + " cannot be pulled");
  const double toTop = sv->contentOffset().y - sv->minimumContentOffset().y;
  if (toTop > 0) sv->dragBy(0, toTop);
  sv->dragBy(0, RefreshHeader::kHeight + 20);
  if (!header->isRefreshing()) return ActionResult::fail("the header did not start refreshing");
  RunLoop::main().drain();
  return ActionResult::done();
}

ActionResult loadMore() {
  auto sv = firstOnScreen<ScrollView>([](ScrollView& s) { return static_cast<bool>(s.footer()); });
  if (!sv) return ActionResult::fail("nothing on screen loads more");
  auto footer = sv->footer();
  if (footer->isHidden()) return ActionResult::fail("the load-more footer is hidden");
  if (footer->state() == RefreshState::NoMoreData)
    return ActionResult::fail(std::string("no more to load: ") +
                              footer->title(RefreshState::NoMoreData));
  if (footer->isRefreshing()) return ActionResult::fail("it is already loading more");
  const double toEnd = std::max(0.0, sv->maximumContentOffset().y - sv->contentOffset().y);
  sv->dragBy(0, -(toEnd + 30));
  if (!footer->isRefreshing()) return ActionResult::fail("the footer did not start loading");
  RunLoop::main().drain();
  return ActionResult::done();
}

ActionResult answerAlert(const std::string& button) {
  auto w = keyWindow();
  auto panel = w ? topAlert(*w) : nullptr;
  if (!panel) return ActionResult::fail("no alert or action sheet on screen");
  w->settleLayout();
  std::string titles;
  for (std::size_t i = 0; i < panel->buttons().size(); ++i) {
    if (panel->buttons()[i].title == button) return tapView(*panel->buttonViews()[i]);
    titles += " [" + panel->buttons()[i].title + "]";
  }
  return ActionResult::fail("the alert has no button \"" + button + "\" (it has" + titles + ")");
}

ActionResult answerAlert(int index) {
  auto w = keyWindow();
  auto panel = w ? topAlert(*w) : nullptr;
  if (!panel) return ActionResult::fail("no alert or action sheet on screen");
  w->settleLayout();
  for (std::size_t i = 0; i < panel->buttons().size(); ++i)
    if (panel->buttons()[i].index == index) return tapView(*panel->buttonViews()[i]);
  return ActionResult::fail("the alert has no button " + std::to_string(index));
}

ActionResult goBack() {
  auto w = keyWindow();
  if (!w) return ActionResult::fail("no key window");
  ScreenScan scan(*w);
  auto bar = scan.navigationBar();
  if (!bar) return ActionResult::fail("no navigation bar on screen");
  if (auto back = bar->backButton()) return tapView(*back);
  if (!bar->leftViews().empty()) return tapView(*bar->leftViews().front());
  return ActionResult::fail("the navigation bar has no back button");
}

ActionResult switchTab(int index) {
  auto w = keyWindow();
  if (!w) return ActionResult::fail("no key window");
  ScreenScan scan(*w);
  auto bar = scan.tabBar();
  if (!bar) return ActionResult::fail("no tab bar on screen");
  if (index < 0 || index >= static_cast<int>(bar->buttons().size()))
    return ActionResult::fail("there is no tab " + std::to_string(index));
  return tapView(*bar->buttons()[static_cast<std::size_t>(index)]);
}

ActionResult switchTab(const std::string& title) {
  auto w = keyWindow();
  if (!w) return ActionResult::fail("no key window");
  ScreenScan scan(*w);
  auto bar = scan.tabBar();
  if (!bar) return ActionResult::fail("no tab bar on screen");
  for (auto& b : bar->buttons())
    if (b->item()->title() == title) return tapView(*b);
  return ActionResult::fail("there is no tab \"" + title + "\"");
}

ActionResult followLink(const std::string& url) {
  auto web = firstOnScreen<WebView>();
  if (!web) return ActionResult::fail("no web page on screen");
  web->followLink(url);
  return ActionResult::done();
}

ActionResult followLink(std::size_t index) {
  auto web = firstOnScreen<WebView>();
  if (!web) return ActionResult::fail("no web page on screen");
  const auto links = web->pageLinks();
  if (index >= links.size())
    return ActionResult::fail(links.empty() ? std::string("the page has no links")
                              : links.size() == 1
                                  ? "the page has no link " + std::to_string(index) +
                                        ": its only link is link 0"
                                  : "the page has no link " + std::to_string(index) +
                                        ": its links are 0 to " + std::to_string(links.size() - 1));
  // Where it is, further down the page, the player scrolls to first.
  if (auto frame = web->linkFrameInWindow(index)) scrollRectIntoView(*web, *frame);
  web->followLink(links[index]);
  return ActionResult::done();
}

ActionResult touchPath(View& view, const std::vector<Point>& points) {
  Window* w = view.window();
  if (!w) return ActionResult::fail(name(view) + " is not on screen");
  if (points.empty()) return ActionResult::fail("a touch needs at least one point");
  std::vector<Point> inWindow;
  for (auto p : points) inWindow.push_back(view.convertPointToWindow(p));
  w->sendTouchSequence(inWindow);
  return ActionResult::done();
}

ActionResult waitSeconds(double seconds) {
  auto& loop = RunLoop::main();
  if (loop.isManual())
    loop.advance(seconds);
  else
    loop.runUntil([] { return false; }, seconds);
  return ActionResult::done();
}

bool waitFor(const std::function<bool()>& done, double seconds) {
  constexpr double kStep = 0.1;
  constexpr double kQuietReal = 0.02;
  auto& loop = RunLoop::main();
  const double start = loop.now();
  const auto realDeadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // Replies on loopback arrive in real time; let them in before the clock moves. Nothing to
    // come from outside: the clock moves on at once.
    if (loop.runUntil(done, loop.awaitsReal() ? kQuietReal : 0.0)) return true;
    // A page being laid out ends by itself: the manual clock waits for it, however long a busy
    // machine takes, and a peer that never answers leaves the clock to move on.
    if (loop.isManual() && loop.awaitsWork()) continue;
    const bool late = loop.isManual() ? loop.now() - start >= seconds
                                      : std::chrono::steady_clock::now() >= realDeadline;
    if (late) return false;
    if (loop.isManual()) loop.advance(kStep);
  }
}

namespace {

ActionResult waitForScreen(const std::string& text, bool shown, double seconds) {
  if (waitFor([&] { return (describeScreen().find(text) != std::string::npos) == shown; }, seconds))
    return ActionResult::done();
  return ActionResult::fail("\"" + text + "\" " + (shown ? "did not show" : "did not go") +
                            " within " + formatString("%g", seconds) + " s; the screen:\n" +
                            describeScreen());
}

}  // namespace

ActionResult expectOnScreen(const std::string& text, double seconds) {
  return waitForScreen(text, true, seconds);
}

ActionResult expectGoneFromScreen(const std::string& text, double seconds) {
  return waitForScreen(text, false, seconds);
}

}  // namespace platform
