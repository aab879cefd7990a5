#include "platform/testing/ScreenScan.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <regex>

#include "platform/foundation/Text.h"
#include "platform/testing/PictureWords.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"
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

using Kind = ScreenElement::Kind;

// A masked view shows only where its mask draws, which a line of text cannot tell: it is left
// out until the mask goes.
bool isShown(const View& v) { return !v.isHidden() && v.alpha() >= 0.01 && !v.layer().mask(); }

std::string oneLine(std::string text) {
  text = replaceAll(std::move(text), "\r\n", "\\n");
  text = replaceAll(std::move(text), "\n", "\\n");
  return replaceAll(std::move(text), "\r", "\\r");
}

std::string imageName(const ImagePtr& image) {
  if (!image) return {};
  if (!image->name().empty()) return image->name();
  if (image->isKnownEmpty()) return {};
  Size s = image->size();
  return formatShortestDouble(s.width) + "x" + formatShortestDouble(s.height);
}

// A picture asked for by a name that no resource has: it keeps the name but draws nothing.
// Told without decoding: describing a screen decodes none of its pictures.
bool isMissing(const ImagePtr& image) {
  return image && !image->name().empty() && image->isKnownEmpty();
}

const char* const kMissing = " (missing)";

// ": " and the words drawn in the picture a picture view or a button without a title shows.
std::string saidBy(const View& v) {
  const auto image = ScreenScan::pictureOf(v);
  if (!image || isMissing(image)) return {};
  const auto* text = pictureText(image->name());
  return text ? ": " + pictureWordsLine(*text) : std::string();
}

// What kind of element a view is, if it is one; overlays and bars are none.
std::optional<Kind> kindOf(const View& v) {
  if (dynamic_cast<const TableView*>(&v)) return Kind::Table;
  if (dynamic_cast<const CollectionView*>(&v)) return Kind::Collection;
  if (dynamic_cast<const RefreshHeader*>(&v)) return Kind::RefreshHeader;
  if (dynamic_cast<const RefreshFooter*>(&v)) return Kind::RefreshFooter;
  if (dynamic_cast<const WebView*>(&v)) return Kind::Web;
  if (dynamic_cast<const SearchBar*>(&v)) return Kind::Search;
  if (dynamic_cast<const TextView*>(&v)) return Kind::TextView;
  if (dynamic_cast<const TextField*>(&v)) return Kind::Field;
  if (dynamic_cast<const Switch*>(&v)) return Kind::Switch;
  if (dynamic_cast<const PageControl*>(&v)) return Kind::PageControl;
  if (dynamic_cast<const SegmentedControl*>(&v)) return Kind::Segments;
  if (dynamic_cast<const Button*>(&v)) return Kind::Button;
  if (dynamic_cast<const Label*>(&v)) return Kind::Label;
  if (dynamic_cast<const ImageView*>(&v)) return Kind::Picture;
  if (auto* sv = dynamic_cast<const ScrollView*>(&v); sv && sv->isPagingEnabled())
    return Kind::Pages;
  return std::nullopt;
}

bool isBarOrOverlay(const View& v) {
  return dynamic_cast<const NavigationBar*>(&v) || dynamic_cast<const TabBar*>(&v) ||
         dynamic_cast<const AlertPanel*>(&v) || dynamic_cast<const Toast*>(&v) ||
         dynamic_cast<const ProgressHUD*>(&v);
}

// Whether a view above the label cuts its text as the screen draws it now: one that clips, or
// the screen's edge. A list's rows out of view are said as rows above or below, and scrolled
// to, so a list's edge cuts nothing; any other scroll view's edge cuts as any holder does.
bool cutByHolder(const Label& label) {
  constexpr double kSlack = 0.5;
  const Rect text = label.shownTextRect();
  if (text.isEmpty()) return false;
  const Rect drawn = label.convertRectToWindow(text);
  Rect kept = drawn;
  for (const View* v = label.superview(); v; v = v->superview()) {
    if (dynamic_cast<const TableView*>(v) || dynamic_cast<const CollectionView*>(v)) break;
    if (v->clipsToBounds() || !v->superview())
      kept = kept.intersection(v->convertRectToWindow(v->bounds()));
  }
  return kept.width() < drawn.width() - kSlack || kept.height() < drawn.height() - kSlack;
}

// A view or a picture's pixel this opaque hides what lies under it.
constexpr double kOpaque = 0.99;
// A picture hides what lies under it when this share of its pixels there is opaque: its
// rounded corners or a soft edge let nothing readable through.
constexpr double kHidingShare = 0.95;

// Whether the picture view draws opaque pixels over (nearly) all of `part` (window points).
// Only a picture that lies over an element whole is decoded to find out, and then at the size
// it is drawn.
bool pictureHides(const ImageView& view, const Rect& part) {
  const auto image = view.currentImage();
  if (!image || image->isKnownEmpty() || view.imageTint()) return false;
  const Rect place =
      view.convertRectToWindow(contentModeRect(view.contentMode(), image->size(), view.bounds()));
  if (place.intersection(part).size.width < part.width() - 0.5 ||
      place.intersection(part).size.height < part.height() - 0.5)
    return false;
  const auto pixels = image->pixelsToDraw(
      {std::max(1.0, std::ceil(place.width())), std::max(1.0, std::ceil(place.height()))});
  if (!pixels || pixels->isEmpty() || place.width() <= 0 || place.height() <= 0) return false;
  const double sx = pixels->width / place.width(), sy = pixels->height / place.height();
  const int x0 = std::clamp(static_cast<int>((part.minX() - place.minX()) * sx), 0, pixels->width);
  const int x1 =
      std::clamp(static_cast<int>(std::ceil((part.maxX() - place.minX()) * sx)), x0, pixels->width);
  const int y0 = std::clamp(static_cast<int>((part.minY() - place.minY()) * sy), 0, pixels->height);
  const int y1 = std::clamp(static_cast<int>(std::ceil((part.maxY() - place.minY()) * sy)), y0,
                            pixels->height);
  std::size_t opaque = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all)
      if ((pixels->pixel(x, y) >> 24) >= kOpaque * 255) ++opaque;
  return all > 0 && static_cast<double>(opaque) >= kHidingShare * static_cast<double>(all);
}

// What is left of `shown` once `cover` lies over it: nothing when it covers it whole, less a
// band it covers across its whole width (a pinned header over a row) or height; as it was
// when the cover leaves it in more than one piece.
Rect uncoveredBy(const Rect& shown, const Rect& cover) {
  constexpr double kSlack = 0.5;
  const bool across =
      cover.minX() <= shown.minX() + kSlack && cover.maxX() >= shown.maxX() - kSlack;
  const bool down = cover.minY() <= shown.minY() + kSlack && cover.maxY() >= shown.maxY() - kSlack;
  if (!shown.intersects(cover)) return shown;
  if (across && down) return Rect();
  if (across && cover.minY() <= shown.minY() + kSlack)
    return Rect(shown.minX(), cover.maxY(), shown.width(), shown.maxY() - cover.maxY());
  if (across && cover.maxY() >= shown.maxY() - kSlack)
    return Rect(shown.minX(), shown.minY(), shown.width(), cover.minY() - shown.minY());
  if (down && cover.minX() <= shown.minX() + kSlack)
    return Rect(cover.maxX(), shown.minY(), shown.maxX() - cover.maxX(), shown.height());
  if (down && cover.maxX() >= shown.maxX() - kSlack)
    return Rect(shown.minX(), shown.minY(), cover.minX() - shown.minX(), shown.height());
  return shown;
}

bool isBarOrOverlay(const View& v);

// Takes from `shown` what `over`, drawn above it, and the views it holds hide: an opaque
// background, or a picture opaque there. Bars and overlays are told apart, not as covers.
void cutByCovers(const View& over, Rect& shown, bool opaqueAbove) {
  if (shown.isEmpty() || !isShown(over) || isBarOrOverlay(over)) return;
  const Rect frame = ScreenScan::visibleRect(over);
  if (!frame.intersects(shown) && over.clipsToBounds()) return;
  const bool opaque = opaqueAbove && over.alpha() >= kOpaque;
  if (opaque && frame.intersects(shown)) {
    const Rect left = uncoveredBy(shown, frame);
    if (left.size.width != shown.size.width || left.size.height != shown.size.height) {
      const Rect part = frame.intersection(shown);
      auto* picture = dynamic_cast<const ImageView*>(&over);
      if (over.backgroundColor().a >= kOpaque || (picture && pictureHides(*picture, part)))
        shown = left;
    }
  }
  for (const auto& sub : over.subviews()) cutByCovers(*sub, shown, opaque);
}

// Whether the element is worth a line: a label with text, a picture with one, dots to show.
bool worthShowing(Kind kind, const View& v) {
  switch (kind) {
    case Kind::Label:
      return !trim(static_cast<const Label&>(v).text()).empty();
    case Kind::Picture:
      return !imageName(static_cast<const ImageView&>(v).currentImage()).empty();
    case Kind::PageControl:
      return static_cast<const PageControl&>(v).showsDots();
    default:
      return true;
  }
}

// Elements whose insides are part of what they are.
bool isLeaf(Kind kind) { return kind != Kind::Picture && kind != Kind::Pages; }

void collect(View& v, const Rect& clip, std::vector<ScreenElement>& out, bool root,
             std::shared_ptr<NavigationBar>* nav, std::shared_ptr<TabBar>* tabs) {
  if (!isShown(v)) return;
  const Rect frame = v.convertRectToWindow(v.bounds());
  const Rect visible = frame.intersection(clip);
  const Rect childClip = v.clipsToBounds() ? visible : clip;
  if (!root) {
    if (auto* bar = dynamic_cast<NavigationBar*>(&v)) {
      if (nav && !visible.isEmpty()) *nav = bar->sharedAs<NavigationBar>();
      return;
    }
    if (auto* bar = dynamic_cast<TabBar*>(&v)) {
      if (tabs && !visible.isEmpty()) *tabs = bar->sharedAs<TabBar>();
      return;
    }
    if (isBarOrOverlay(v)) return;
    if (auto kind = kindOf(v)) {
      // What a view drawn above hides whole is not on screen.
      if (!visible.isEmpty() && worthShowing(*kind, v) &&
          !ScreenScan::uncoveredRect(v, visible).isEmpty())
        out.push_back({*kind, v.shared_from_this(), visible});
      if (isLeaf(*kind)) return;
    }
  }
  if (v.clipsToBounds() && visible.isEmpty()) return;
  for (const auto& sub : v.subviews()) collect(*sub, childClip, out, false, nav, tabs);
}

}  // namespace

void sortInReadingOrder(std::vector<ScreenElement>& elements) {
  std::stable_sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) {
    if (a.frame.minY() != b.frame.minY()) return a.frame.minY() < b.frame.minY();
    return a.frame.minX() < b.frame.minX();
  });
  // Elements whose middles sit level belong to one line, read left to right.
  std::vector<ScreenElement> out;
  std::size_t i = 0;
  while (i < elements.size()) {
    const Rect anchor = elements[i].frame;
    std::size_t j = i + 1;
    while (j < elements.size()) {
      const Rect f = elements[j].frame;
      double reach = std::min(anchor.height(), f.height()) / 2;
      if (std::abs(f.midY() - anchor.midY()) >= std::max(reach, 0.5)) break;
      ++j;
    }
    std::stable_sort(elements.begin() + static_cast<std::ptrdiff_t>(i),
                     elements.begin() + static_cast<std::ptrdiff_t>(j),
                     [](const auto& a, const auto& b) { return a.frame.minX() < b.frame.minX(); });
    for (std::size_t k = i; k < j; ++k) out.push_back(elements[k]);
    i = j;
  }
  elements = std::move(out);
}

ScreenScan::ScreenScan(Window& window) {
  window.settleLayout();
  collect(window, window.bounds(), content_, true, &navigationBar_, &tabBar_);
  sortInReadingOrder(content_);
}

std::vector<ScreenElement> ScreenScan::elementsIn(View& root, const Rect& clip) {
  std::vector<ScreenElement> out;
  collect(root, clip, out, true, nullptr, nullptr);
  sortInReadingOrder(out);
  return out;
}

Rect ScreenScan::visibleRect(const View& view) {
  Rect r = view.convertRectToWindow(view.bounds());
  for (const View* v = view.superview(); v; v = v->superview())
    if (v->clipsToBounds() || !v->superview())
      r = r.intersection(v->convertRectToWindow(v->bounds()));
  return r;
}

Rect ScreenScan::uncoveredRect(const View& view, Rect shown) {
  for (const View* child = &view; const View* parent = child->superview(); child = parent) {
    const auto& siblings = parent->subviews();
    auto at = std::find_if(siblings.begin(), siblings.end(),
                           [child](const auto& sibling) { return sibling.get() == child; });
    if (at == siblings.end()) break;
    for (++at; at != siblings.end() && !shown.isEmpty(); ++at) cutByCovers(**at, shown, true);
    if (shown.isEmpty()) break;
  }
  return shown;
}

std::vector<std::string> ScreenScan::paragraphsOf(const std::string& text) {
  std::vector<std::string> out(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out.emplace_back();
    } else {
      out.back() += text[i];
    }
  }
  return out;
}

std::string ScreenScan::quoted(const std::string& text) { return "\"" + oneLine(text) + "\""; }

ImagePtr ScreenScan::pictureOf(const View& v) {
  if (auto* i = dynamic_cast<const ImageView*>(&v)) return i->currentImage();
  if (auto* b = dynamic_cast<const Button*>(&v); b && b->currentTitle().empty())
    return b->currentImage() ? b->currentImage() : b->currentBackgroundImage();
  return nullptr;
}

std::string ScreenScan::textOf(const View& v) {
  if (auto* l = dynamic_cast<const Label*>(&v)) return l->text();
  if (auto* b = dynamic_cast<const Button*>(&v)) {
    if (!b->currentTitle().empty()) return b->currentTitle();
    if (auto name = imageName(b->currentImage()); !name.empty()) return name;
    return imageName(b->currentBackgroundImage());
  }
  if (auto* f = dynamic_cast<const TextField*>(&v))
    return f->text().empty() || f->isSecureTextEntry() ? f->placeholder() : f->text();
  if (auto* t = dynamic_cast<const TextView*>(&v)) return t->text();
  if (auto* s = dynamic_cast<const SearchBar*>(&v))
    return s->text().empty() ? s->placeholder() : s->text();
  if (auto* t = dynamic_cast<const TabBarButton*>(&v)) return t->item()->title();
  if (auto* i = dynamic_cast<const ImageView*>(&v)) return imageName(i->currentImage());
  if (auto* r = dynamic_cast<const RefreshControl*>(&v)) return r->title(r->state());
  return {};
}

namespace {

constexpr const char* kButtonPlace = "button ";

// The buttons of a row or an item, or of the screen outside its lists, in reading order.
std::vector<std::shared_ptr<View>> buttonsOf(const std::vector<ScreenElement>& elements) {
  std::vector<std::shared_ptr<View>> buttons;
  for (const auto& e : elements)
    if (e.kind == Kind::Button) buttons.push_back(e.view);
  return buttons;
}

std::vector<std::shared_ptr<View>> buttonsInHolder(View& holder) {
  return buttonsOf(ScreenScan::elementsIn(holder, ScreenScan::visibleRect(holder)));
}

std::string placeAmong(const std::vector<std::shared_ptr<View>>& buttons, const View& button) {
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].get() == &button) return kButtonPlace + std::to_string(i + 1);
  return {};
}

// A row's or an item's place in its list: "row 0.3", "item 0.2"; empty for any other view and
// for a cell its list does not place.
std::string cellPlace(const View& v) {
  if (auto* cell = dynamic_cast<const TableViewCell*>(&v)) {
    for (const View* up = v.superview(); up; up = up->superview())
      if (auto* table = dynamic_cast<const TableView*>(up)) {
        auto path = table->indexPathForCell(*cell);
        return path ? "row " + path->describe() : std::string();
      }
  }
  if (auto* item = dynamic_cast<const CollectionViewCell*>(&v)) {
    for (const View* up = v.superview(); up; up = up->superview())
      if (auto* collection = dynamic_cast<const CollectionView*>(up)) {
        auto path = collection->indexPathForCell(*item);
        return path ? "item " + path->describe() : std::string();
      }
  }
  return {};
}

// The row or item a view is in, and its place: "row 0.3".
std::pair<View*, std::string> holdingCell(const View& view) {
  for (View* up = view.superview(); up; up = up->superview())
    if (dynamic_cast<TableViewCell*>(up) || dynamic_cast<CollectionViewCell*>(up))
      return {up, cellPlace(*up)};
  return {nullptr, {}};
}

bool isNameless(const View& view) {
  return ScreenScan::textOf(view).empty() && view.accessibilityIdentifier().empty();
}

}  // namespace

std::string ScreenScan::placeName(const View& button) {
  Window* window = button.window();
  if (!window) return {};
  auto [cell, place] = holdingCell(button);
  if (cell) {
    if (place.empty()) return {};
    std::string name = placeAmong(buttonsInHolder(*cell), button);
    return name.empty() ? name : name + " of " + place;
  }
  return placeAmong(buttonsOf(ScreenScan(*window).content()), button);
}

std::shared_ptr<View> ScreenScan::buttonAtPlace(Window& window, const std::string& name) {
  static const std::regex place(
      R"(button ([0-9]{1,4})(?: of (row|item) ([0-9]{1,6})\.([0-9]{1,6}))?)");
  std::smatch match;
  if (!std::regex_match(name, match, place)) return nullptr;
  const auto index = static_cast<std::size_t>(std::stoi(match[1].str()));
  if (index == 0) return nullptr;
  const ScreenScan scan(window);
  std::vector<std::shared_ptr<View>> buttons;
  if (!match[2].matched) {
    buttons = buttonsOf(scan.content());
  } else {
    const IndexPath path{std::stoi(match[3].str()), std::stoi(match[4].str())};
    for (const auto& e : scan.content()) {
      std::shared_ptr<View> cell;
      if (auto* table = dynamic_cast<TableView*>(e.view.get()); table && match[2] == "row") {
        if (path.section < table->numberOfSections() &&
            path.row < table->numberOfRows(path.section))
          cell = table->cellForRow(path);
      } else if (auto* collection = dynamic_cast<CollectionView*>(e.view.get());
                 collection && match[2] == "item") {
        if (path.section < collection->numberOfSections() &&
            path.row < collection->numberOfItems(path.section))
          cell = collection->cellForItem(path);
      }
      if (cell) {
        buttons = buttonsInHolder(*cell);
        break;
      }
    }
  }
  return index <= buttons.size() ? buttons[index - 1] : nullptr;
}

std::string ScreenScan::describe(const ScreenElement& e, bool namePlaces) {
  const View& v = *e.view;
  std::string line;
  switch (e.kind) {
    case Kind::Label: {
      // One line per paragraph, cut where the picture cuts it.
      const auto& label = static_cast<const Label&>(v);
      const auto shown = label.shownText();
      auto paragraphs = shown.paragraphs;
      if (paragraphs.empty()) paragraphs = paragraphsOf(label.text());
      for (const auto& paragraph : paragraphs)
        line += (line.empty() ? "" : "\n") + quoted(paragraph);
      if (shown.cut || cutByHolder(label)) line += kCut;
      break;
    }
    case Kind::Button: {
      const auto& b = static_cast<const Button&>(v);
      line = "[" + oneLine(textOf(b)) + saidBy(b) + "]";
      if (!b.currentTitle().empty()) {
        if (b.titleLabel() && (b.titleLabel()->shownText().cut || cutByHolder(*b.titleLabel())))
          line += kCut;
      } else if (isMissing(b.currentImage()) ||
                 (!b.currentImage() && isMissing(b.currentBackgroundImage()))) {
        line += kMissing;
      }
      if (namePlaces && isNameless(b))
        if (auto place = placeName(b); !place.empty()) line += " (" + place + ")";
      if (!b.isEnabled()) line += " (disabled)";
      if (b.isSelected()) line += " (selected)";
      break;
    }
    case Kind::Field: {
      const auto& f = static_cast<const TextField&>(v);
      if (f.text().empty()) {
        line = "field (placeholder " + quoted(f.placeholder()) + ")";
      } else {
        // Cut at its end as the field draws it.
        TextStyle style;
        style.font = f.font();
        style.alignment = f.textAlignment();
        style.lines = 1;
        const auto shown = platform::shownText(f.displayedText(), style, f.textRect().size);
        line = "field " + quoted(shown.cut ? shown.drawn : f.displayedText()) +
               (shown.cut ? kCut : "");
      }
      if (f.isEditing()) line += " (editing)";
      if (!f.isEnabled()) line += " (disabled)";
      break;
    }
    case Kind::TextView: {
      const auto& t = static_cast<const TextView&>(v);
      line = "text " + quoted(t.text());
      if (t.isEditing()) line += " (editing)";
      break;
    }
    case Kind::Switch: {
      const auto& s = static_cast<const Switch&>(v);
      line = std::string("switch ") + (s.isOn() ? "on" : "off");
      if (!s.isEnabled()) line += " (disabled)";
      break;
    }
    case Kind::Picture: {
      const auto& image = static_cast<const ImageView&>(v).currentImage();
      line = "picture " + imageName(image) + saidBy(v);
      if (isMissing(image)) line += kMissing;
      break;
    }
    case Kind::PageControl: {
      const auto& p = static_cast<const PageControl&>(v);
      line = "page " + std::to_string(p.currentPage() + 1) + " of " +
             std::to_string(p.numberOfPages());
      break;
    }
    case Kind::Segments: {
      const auto& s = static_cast<const SegmentedControl&>(v);
      line = "segments:";
      for (int i = 0; i < s.numberOfSegments(); ++i) {
        std::string t = oneLine(s.titleForSegment(i));
        line += i == s.selectedSegmentIndex() ? " [" + t + "]" : " " + t;
      }
      break;
    }
    case Kind::Search: {
      const auto& s = static_cast<const SearchBar&>(v);
      line = s.text().empty() ? "search (placeholder " + quoted(s.placeholder()) + ")"
                              : "search " + quoted(s.text());
      if (s.isFirstResponder()) line += " (editing)";
      if (s.showsCancelButton()) line += " [" + std::string(SearchBar::kCancelTitle) + "]";
      break;
    }
    case Kind::Web: {
      const auto& w = static_cast<const WebView&>(v);
      line = "web " + quoted(w.pageTitle()) + " " +
             (w.pageURL().empty() ? w.request().url : w.pageURL());
      if (w.isLoading()) line += " (loading)";
      break;
    }
    case Kind::Table:
      line = "table";
      break;
    case Kind::Collection:
      line = "collection";
      break;
    case Kind::RefreshHeader: {
      const auto& h = static_cast<const RefreshHeader&>(v);
      line = "refresh " + quoted(h.title(h.state()));
      if (!h.lastUpdatedTimeLabel()->isHidden())
        line += " " + quoted(h.lastUpdatedTimeLabel()->text());
      break;
    }
    case Kind::RefreshFooter: {
      const auto& f = static_cast<const RefreshFooter&>(v);
      line = "more " + quoted(f.title(f.state()));
      break;
    }
    case Kind::Pages: {
      const auto& s = static_cast<const ScrollView&>(v);
      bool across = s.contentSize().width > s.bounds().width();
      double pageSize = across ? s.bounds().width() : s.bounds().height();
      double extent = across ? s.contentSize().width : s.contentSize().height;
      double offset = across ? s.contentOffset().x : s.contentOffset().y;
      int pages = pageSize > 0 ? static_cast<int>(std::ceil(extent / pageSize - 1e-9)) : 0;
      int page = pageSize > 0 ? static_cast<int>(std::lround(offset / pageSize)) : 0;
      line = "pages " + std::to_string(page + 1) + " of " + std::to_string(std::max(pages, 1));
      break;
    }
  }
  if (!v.accessibilityIdentifier().empty()) line += " #" + v.accessibilityIdentifier();
  return line;
}

std::string ScreenScan::describeView(const View& v) {
  if (auto kind = kindOf(v)) {
    ScreenElement e{*kind, std::const_pointer_cast<View>(v.shared_from_this()), {}};
    // A label of several paragraphs stays on the message's line.
    return replaceAll(describe(e, true), "\n", " / ");
  }
  if (dynamic_cast<const AlertPanel*>(&v)) return "the alert";
  if (auto* hud = dynamic_cast<const ProgressHUD*>(&v)) {
    if (hud->mode() == ProgressHUDMode::Indeterminate) return "the loading spinner";
    return "the message " + quoted(hud->labelText());
  }
  if (auto* toast = dynamic_cast<const Toast*>(&v)) return "the message " + quoted(toast->text());
  if (auto* t = dynamic_cast<const TabBarButton*>(&v)) return "tab " + quoted(t->item()->title());
  // Rows and items by their place, any other view by what shows in it: never by its class,
  // which the player does not see.
  if (auto place = cellPlace(v); !place.empty()) return place;
  std::string name;
  auto inside = elementsIn(const_cast<View&>(v), v.convertRectToWindow(v.bounds()));
  if (!inside.empty()) {
    std::string first = describe(inside.front());
    name = "the box that holds " + first.substr(0, first.find('\n'));
  } else {
    name = "a blank area";
  }
  if (!v.accessibilityIdentifier().empty()) name += " #" + v.accessibilityIdentifier();
  return name;
}

}  // namespace platform
