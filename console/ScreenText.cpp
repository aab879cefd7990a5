/*
 * Turns the key window's views into the text the console prints and matches, and gathers the names
 * the player can type. withOutOfViewCounts adds a count of rows, items or page points outside the
 * view under each list header of a screen text. changedLines finds the longest run of lines two
 * screens share; describeChange and tickingChange build on it to print a difference or to tell a
 * count-down or a paging strip from a real change. The name and place functions feed completion,
 * each scanning the views on screen now. displayWidth and wrapText lay out help text in terminal
 * columns.
 */
#include "console/ScreenText.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>

#include "platform/foundation/Text.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/testing/PictureWords.h"
#include "platform/testing/PlayerActions.h"
#include "platform/testing/ScreenScan.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace console {

namespace {

// How far a text's following lines sit in from the line they belong to.
constexpr std::size_t kContinuationIndent = 4;
// The first column of the help's two.
constexpr std::size_t kHelpColumn = 22;

// std::getline drops each line's break, so a trailing "\n" adds no empty line, and empty text
// gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "1 row", "2 rows"; with `more`, "1 more row".
std::string countOf(int count, const char* what, bool more = false) {
  // countOf(3, "item") gives "3 items"; countOf(1, "row", true) gives "1 more row".
  return std::to_string(count) + (more ? " more " : " ") + what + (count == 1 ? "" : "s");
}

struct OutOfView {
  std::string before, after;
};

// Which of the places in [0, total) the shown ones (`first` to `last`, -1 when none) leave out.
OutOfView outOfView(int total, int first, int last, const char* what, bool across) {
  // An empty list says nothing at all, not even "none in view".
  if (total == 0) return {};
  // first stays -1 when no cell passed the visibility check in placesOutOfView.
  if (first < 0) return {{}, "  … " + countOf(total, what) + ", none in view"};
  OutOfView out;
  // With total 10, first 2 and last 5, this says "2 more rows above" and the next step says 10 - 1
  // - 5 = "4 more rows below".
  if (first > 0)
    out.before = "  … " + countOf(first, what, true) + (across ? " to the left" : " above");
  if (last < total - 1)
    out.after =
        "  … " + countOf(total - 1 - last, what, true) + (across ? " to the right" : " below");
  return out;
}

// Which places of a list or a strip show inside `clip`: each section's count, the visible index
// paths and the cell at each.
template <class List, class Count, class Visible, class Cell>
OutOfView placesOutOfView(List& list, const platform::Rect& clip, Count count, Visible visible,
                          Cell cellAt, const char* what, bool across) {
  // The index paths are per section, so starts keeps each section's first flat index: sections of
  // 3 and 4 rows give starts {0, 3} and total 7, and path 1.2 becomes 5.
  int total = 0, first = -1, last = -1;
  std::vector<int> starts;
  for (int s = 0; s < list.numberOfSections(); ++s) {
    starts.push_back(total);
    total += count(s);
  }
  for (const auto& path : visible()) {
    auto cell = cellAt(path);
    // A cell counts only when it exists, is not hidden, and some of its visible part inside `clip`
    // is left by uncoveredRect.
    if (!cell || cell->isHidden() ||
        platform::ScreenScan::uncoveredRect(
            *cell, platform::ScreenScan::visibleRect(*cell).intersection(clip))
            .isEmpty())
      continue;
    const int at = starts[static_cast<std::size_t>(path.section)] + path.row;
    // Visible paths need not come in order, so first and last are the min and max over all of
    // them.
    first = first < 0 ? at : std::min(first, at);
    last = std::max(last, at);
  }
  return outOfView(total, first, last, what, across);
}

OutOfView rowsOutOfView(platform::TableView& table, const platform::Rect& clip) {
  return placesOutOfView(
      table, clip, [&](int s) { return table.numberOfRows(s); },
      [&] { return table.indexPathsForVisibleRows(); },
      [&](const platform::IndexPath& p) { return table.cellForRow(p); }, "row", false);
}

OutOfView itemsOutOfView(platform::CollectionView& collection, const platform::Rect& clip) {
  const auto& layout = collection.collectionViewLayout();
  // Without a layout the collection is taken as running down, and its counts say "above" and
  // "below".
  const bool across = layout && layout->scrollDirection() == platform::ScrollDirection::Horizontal;
  return placesOutOfView(
      collection, clip, [&](int s) { return collection.numberOfItems(s); },
      [&] { return collection.indexPathsForVisibleItems(); },
      [&](const platform::IndexPath& p) { return collection.cellForItem(p); }, "item", across);
}

// A web page's parts above and below the screen, in page points: "  … 320 px more above",
// "  … 2,400 px more below".
OutOfView pageOutOfView(platform::WebView& web, const platform::Rect& clip) {
  OutOfView out;
  // Flooring keeps a fraction of a point from giving a line: 0.6 points above says nothing.
  const auto above = static_cast<long long>(std::floor(web.pageAbove(clip)));
  if (above > 0) out.before = "  … " + platform::groupedDigits(above) + " px more above";
  const auto below = static_cast<long long>(std::floor(web.pageBelow(clip)));
  if (below <= 0) return out;
  const std::string grouped = platform::groupedDigits(below);
  // A view that does not scroll shows the rest of its page to no one.
  const auto& scroll = web.scrollView();
  // A null scroll view takes the plain line.
  if (scroll && !scroll->isScrollEnabled())
    out.after = "  … " + grouped + " px more below, cut off: the page does not scroll";
  else
    out.after = "  … " + grouped + " px more below";
  return out;
}

// withOutOfViewCounts pairs the n-th header line with the n-th list it gathered, so these header
// forms and the scan's order of lists must agree.
bool isListHeader(const std::string& line) {
  for (const char* kind : {"table", "collection"})
    if (line == kind || platform::startsWith(line, std::string(kind) + " #")) return true;
  return platform::startsWith(line, "web ");
}

// The code point at `at` of UTF-8 text, and how many bytes it takes.
std::pair<char32_t, std::size_t> codePointAt(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The byte count comes from the lead byte, clamped to the bytes left so cut text does not read
  // past its end.
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  length = std::min(length, text.size() - at);
  // The lead keeps 5, 4 or 3 bits for 2, 3 or 4 bytes: "é" (C3 A9) gives 0xC3 & 0x1F = 3, then (3
  // << 6) | 0x29 = 0xE9.
  char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
  for (std::size_t i = 1; i < length; ++i)
    point = (point << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return {point, length};
}

// Code points in these ranges take two terminal columns in displayWidth; all others take one.
bool isWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

// Shows the literal "\n" and "\r" escapes of a screen text as real breaks, each continuation
// indented 4 past its line's first non-space. "  label a\nb" gives "  label a", then "b" under it
// at column 6. Every line of the result ends with a break.
std::string unfoldLineBreaks(const std::string& text) {
  std::string out;
  for (const auto& line : splitLines(text)) {
    const std::string indent(line.find_first_not_of(' ') == std::string::npos
                                 ? 0
                                 : line.find_first_not_of(' ') + kContinuationIndent,
                             ' ');
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == 'r')) {
        out += "\n" + indent;
        ++i;
      } else {
        out += line[i];
      }
    }
    out += "\n";
  }
  return out;
}

// The screen text passes through unchanged when there is no key window or no table, collection or
// web view.
std::string withOutOfViewCounts(const std::string& screen) {
  auto window = platform::Window::keyWindow();
  if (!window) return screen;
  std::vector<OutOfView> lists;
  platform::ScreenScan scan(*window);
  for (const auto& e : scan.content()) {
    if (e.kind == platform::ScreenElement::Kind::Table)
      lists.push_back(rowsOutOfView(static_cast<platform::TableView&>(*e.view), e.frame));
    else if (e.kind == platform::ScreenElement::Kind::Collection)
      lists.push_back(itemsOutOfView(static_cast<platform::CollectionView&>(*e.view), e.frame));
    else if (e.kind == platform::ScreenElement::Kind::Web)
      lists.push_back(pageOutOfView(static_cast<platform::WebView&>(*e.view), e.frame));
  }
  if (lists.empty()) return screen;
  const auto lines = splitLines(screen);
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i] + "\n";
    // Header lines beyond the lists gathered are copied as they are.
    if (!isListHeader(lines[i]) || next >= lists.size()) continue;
    const OutOfView& list = lists[next++];
    if (!list.before.empty()) out += list.before + "\n";
    // A list's rows are the lines after its header indented by two spaces: "before" goes right
    // under the header, "after" under the last row.
    while (i + 1 < lines.size() && platform::startsWith(lines[i + 1], "  "))
      out += lines[++i] + "\n";
    if (!list.after.empty()) out += list.after + "\n";
  }
  return out;
}

// Looks only at the first table found; the count below wins over the count above. "  … 4 more rows
// below" becomes "4 more rows below in the list: …".
std::string rowsOutOfViewHint() {
  auto tables = platform::findViewsOfClass<platform::TableView>();
  if (tables.empty()) return {};
  auto& table = *tables.front();
  auto hidden = rowsOutOfView(table, platform::ScreenScan::visibleRect(table));
  std::string where = hidden.after.empty() ? hidden.before : hidden.after;
  if (where.empty()) return {};
  const std::string mark = "… ";
  return where.substr(where.find(mark) + mark.size()) +
         " in the list: row S.R scrolls to a row and picks it";
}

namespace {

// The lines that went from one screen and came on the next, in order, around the longest run
// of lines both keep.
struct LineChange {
  std::vector<std::string> went, came;
  std::string described;  // "+ " and "- " lines in screen order
  std::size_t kept = 0;
};

// keep[i][j] is the length of the longest run of lines that a[i..] and b[j..] share, filled from
// the ends, so memory grows with the product of the two line counts.
LineChange changedLines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::vector<int>> keep(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;)
    for (std::size_t j = b.size(); j-- > 0;)
      keep[i][j] = a[i] == b[j] ? keep[i + 1][j + 1] + 1 : std::max(keep[i + 1][j], keep[i][j + 1]);
  LineChange change;
  change.kept = static_cast<std::size_t>(keep[0][0]);
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      ++i;
      ++j;
    } else if (j < b.size() && (i == a.size() || keep[i][j + 1] >= keep[i + 1][j])) {
      change.came.push_back(b[j]);
      change.described += "+ " + b[j++] + "\n";
    } else {
      change.went.push_back(a[i]);
      change.described += "- " + a[i++] + "\n";
    }
  }
  return change;
}

const std::regex& digitRuns() {
  static const std::regex runs("[0-9]+");
  return runs;
}

std::vector<long long> numbersIn(const std::string& line) {
  std::vector<long long> numbers;
  for (std::sregex_iterator it(line.begin(), line.end(), digitRuns()), end; it != end; ++it)
    numbers.push_back(std::stoll(it->str().substr(0, 15)));
  return numbers;
}

// A strip's place ("pages 2 of 3", "page 2 of 3") with the place masked.
std::string withPlaceMasked(const std::string& line) {
  // "pages 2 of 3" becomes "pages # of 3", so two places of one strip compare equal.
  static const std::regex place("(pages?) [0-9]+ of");
  return std::regex_replace(line, place, "$1 # of");
}

bool isPictureLine(const std::string& line) {
  return platform::startsWith(platform::trim(line), "picture ");
}

}  // namespace

// When fewer than half the new lines are kept the whole new screen is returned: with 10 new lines,
// 4 kept (8 < 10) gives the full screen and 5 kept gives the "+"/"-" lines.
std::string describeChange(const std::string& before, const std::string& after) {
  const auto b = splitLines(after);
  const LineChange change = changedLines(splitLines(before), b);
  if (change.kept * 2 < b.size()) return after;
  return change.described;
}

// Pairs the k-th line that went with the k-th that came, so their counts must match. Each pair
// must be a strip's place changing, two picture lines, or the same line with only its numbers
// going down; any other pair makes it no ticking. "ends in 0:09" to "ends in 0:08" masks to "ends
// in #:#" on both, no number rises, and it counts as a count-down.
std::optional<Ticking> tickingChange(const std::string& before, const std::string& after) {
  const LineChange change = changedLines(splitLines(before), splitLines(after));
  if (change.came.empty() || change.went.size() != change.came.size()) return std::nullopt;
  std::string countDown, paging;
  bool pictures = false;
  Ticking ticking;
  for (std::size_t k = 0; k < change.came.size(); ++k) {
    const std::string& went = change.went[k];
    const std::string& came = change.came[k];
    if (withPlaceMasked(went) == withPlaceMasked(came)) {
      paging += (paging.empty() ? "" : ", ") + platform::trim(came);
      // moving keeps the masked form, so later ticks of the same line compare equal to it.
      ticking.moving.push_back(withPlaceMasked(came));
    } else if (isPictureLine(went) && isPictureLine(came)) {
      pictures = true;
    } else if (std::regex_replace(went, digitRuns(), "#") ==
               std::regex_replace(came, digitRuns(), "#")) {
      // A count-down only goes down; a clock going up is a change like any other.
      const auto from = numbersIn(went), to = numbersIn(came);
      for (std::size_t n = 0; n < from.size(); ++n)
        if (to[n] > from[n]) return std::nullopt;
      countDown += (countDown.empty() ? "" : ", ") + platform::trim(came);
      ticking.moving.push_back(std::regex_replace(came, digitRuns(), "#"));
    } else {
      return std::nullopt;
    }
  }
  // Pictures that change with a strip's place are the strip's own.
  if (pictures && paging.empty()) return std::nullopt;
  if (!countDown.empty()) ticking.what = "count-down running: " + countDown;
  if (!paging.empty())
    ticking.what += (ticking.what.empty() ? "" : "; ") + std::string("pictures paging: ") + paging;
  return ticking;
}

namespace {

// A view's text as a name the player can type: a text of several lines (a label's, a title's) by
// each of its lines, and not at all a picture's size in points, which is all the screen gives of
// a picture that came over the network (its #id or its row names it).
void addTextOf(const platform::View& view, std::set<std::string>& names) {
  // A picture view, or a button with no title, whose picture has no name, gives only a size, which
  // is not a name.
  const std::string text = platform::textOf(view);
  if (text.empty()) return;
  auto* button = dynamic_cast<const platform::Button*>(&view);
  if (dynamic_cast<const platform::ImageView*>(&view) || (button && button->currentTitle().empty()))
    if (auto picture = platform::ScreenScan::pictureOf(view); picture && picture->name().empty())
      return;
  // Text with a control character is several lines: it is named only by its paragraphs, not as a
  // whole.
  const bool oneLine = std::none_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  if (oneLine) names.insert(text);
  // A label gives its paragraphs as well as its whole text.
  if (!oneLine || dynamic_cast<const platform::Label*>(&view))
    for (const auto& line : platform::ScreenScan::paragraphsOf(text)) names.insert(line);
}

}  // namespace

// Every view found on screen adds its text, a text field's displayed text, "#" plus its identifier
// (or, for an untitled button with neither, its place name), segment titles, a web page's link
// texts and picture names, and the words of a known picture. Many of these can be empty, hence the
// erase.
std::vector<std::string> namesOnScreen() {
  std::set<std::string> names;
  for (const auto& view : platform::findViews([](const platform::View&) { return true; })) {
    const std::string text = platform::textOf(*view);
    addTextOf(*view, names);
    if (auto* field = dynamic_cast<const platform::TextField*>(view.get());
        field && !field->text().empty())
      names.insert(field->displayedText());
    if (!view->accessibilityIdentifier().empty())
      names.insert("#" + view->accessibilityIdentifier());
    else if (text.empty() && dynamic_cast<const platform::Button*>(view.get()))
      names.insert(platform::ScreenScan::placeName(*view));
    if (auto* segments = dynamic_cast<const platform::SegmentedControl*>(view.get()))
      for (int i = 0; i < segments->numberOfSegments(); ++i)
        names.insert(segments->titleForSegment(i));
    if (auto* web = dynamic_cast<const platform::WebView*>(view.get())) {
      for (auto& text : web->pageLinkTexts()) names.insert(std::move(text));
      for (auto& picture : web->pagePictures()) names.insert(std::move(picture.name));
    }
    if (auto picture = platform::ScreenScan::pictureOf(*view))
      if (const auto* said = platform::pictureText(picture->name()))
        for (const auto& word : said->words) names.insert(word.text);
  }
  names.erase("");
  return {names.begin(), names.end()};
}

// Only views a tap reaches give their text here, plus segment titles, web link texts, tab titles
// and the topmost alert's buttons.
std::vector<std::string> tappableNamesOnScreen() {
  std::set<std::string> names;
  for (const auto& view : platform::findViews([](const platform::View&) { return true; })) {
    if (auto* segments = dynamic_cast<const platform::SegmentedControl*>(view.get()))
      for (int i = 0; i < segments->numberOfSegments(); ++i)
        names.insert(segments->titleForSegment(i));
    if (auto* web = dynamic_cast<const platform::WebView*>(view.get()))
      for (auto& text : web->pageLinkTexts()) names.insert(std::move(text));
    if (!platform::textOf(*view).empty() && platform::tapReachesControl(*view))
      addTextOf(*view, names);
  }
  for (const auto& title : tabTitles()) names.insert(title);
  for (const auto& button : alertButtons()) names.insert(button);
  names.erase("");
  return {names.begin(), names.end()};
}

namespace {

// A paged view's pages run across when its content is wider than it, else down; a page is the
// view's width or height.
bool pagesAcross(const platform::ScrollView& strip) {
  // Content no wider than the strip counts as running down.
  return strip.contentSize().width > strip.bounds().width();
}

double pageSize(const platform::ScrollView& strip) {
  return pagesAcross(strip) ? strip.bounds().width() : strip.bounds().height();
}

}  // namespace

// Returns the 1-based page of the first paged strip holding a view that matches `name` by text,
// "#id", label paragraph or picture word. A strip 320 wide, scrolled to 640, with the view's
// centre 100 from its left edge gives along 740, floor(2.31) = 2, so page 3. Strips with a zero
// page size are skipped.
std::optional<int> pageHolding(const std::string& name) {
  auto names = [&](const platform::View& view) {
    const std::string text = platform::textOf(view);
    if (text == name || "#" + view.accessibilityIdentifier() == name) return true;
    if (dynamic_cast<const platform::Label*>(&view))
      for (const auto& line : platform::ScreenScan::paragraphsOf(text))
        if (line == name) return true;
    if (auto picture = platform::ScreenScan::pictureOf(view))
      if (const auto* said = platform::pictureText(picture->name()))
        for (const auto& word : said->words)
          if (word.text == name) return true;
    return false;
  };
  for (const auto& strip : platform::findViewsOfClass<platform::ScrollView>()) {
    if (!strip->isPagingEnabled()) continue;
    const bool across = pagesAcross(*strip);
    const double size = pageSize(*strip);
    if (size <= 0) continue;
    const platform::Rect shown = strip->convertRectToWindow(strip->bounds());
    for (const auto& view : platform::findViews(names, strip.get(), true)) {
      // Where it stands in the strip's content, whatever page shows now.
      const platform::Point at = view->convertRectToWindow(view->bounds()).center();
      const double along = across ? at.x - shown.minX() + strip->contentOffset().x
                                  : at.y - shown.minY() + strip->contentOffset().y;
      return static_cast<int>(std::floor(along / size)) + 1;
    }
  }
  return std::nullopt;
}

namespace {

// The most places a list offers to complete: more rows than this are named by typing.
constexpr std::size_t kMostPlaces = 500;

// "0" to count - 1, or with `from` 1 to count.
std::vector<std::string> numbers(std::size_t count, std::size_t from = 0) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < std::min(count, kMostPlaces); ++i)
    out.push_back(std::to_string(i + from));
  return out;
}

// "3" in section 0, "1.2" in the others: as row and item take them.
template <class List, class Count>
std::vector<std::string> placesOf(List* list, Count count) {
  std::vector<std::string> out;
  if (!list) return out;
  for (int s = 0; s < list->numberOfSections(); ++s)
    for (int r = 0; r < count(s) && out.size() < kMostPlaces; ++r)
      out.push_back(s == 0 ? std::to_string(r) : std::to_string(s) + "." + std::to_string(r));
  return out;
}

}  // namespace

std::vector<std::string> tabTitles() {
  std::vector<std::string> out;
  auto window = platform::Window::keyWindow();
  if (!window) return out;
  if (auto bar = platform::ScreenScan(*window).tabBar())
    for (const auto& item : bar->items()) out.push_back(item->title());
  return out;
}

// A field adds its placeholder, its displayed text when not empty, its text, its accessibility
// label and "#" plus its identifier.
std::vector<std::string> fieldNamesOnScreen() {
  std::set<std::string> names;
  for (const auto& view : platform::findViews([](const platform::View& v) {
         return dynamic_cast<const platform::TextField*>(&v) ||
                dynamic_cast<const platform::TextView*>(&v) ||
                dynamic_cast<const platform::SearchBar*>(&v);
       })) {
    if (auto* field = dynamic_cast<const platform::TextField*>(view.get())) {
      names.insert(field->placeholder());
      if (!field->text().empty()) names.insert(field->displayedText());
    } else if (auto* bar = dynamic_cast<const platform::SearchBar*>(view.get())) {
      names.insert(bar->placeholder());
    }
    names.insert(platform::textOf(*view));
    names.insert(view->accessibilityLabel());
    if (!view->accessibilityIdentifier().empty())
      names.insert("#" + view->accessibilityIdentifier());
  }
  names.erase("");
  return {names.begin(), names.end()};
}

// Only the first table found gives places; with none, placesOf gets null and returns nothing.
std::vector<std::string> rowPlaces() {
  auto tables = platform::findViewsOfClass<platform::TableView>();
  auto* table = tables.empty() ? nullptr : tables.front().get();
  return placesOf(table, [&](int s) { return table->numberOfRows(s); });
}

// Only the first collection found gives places.
std::vector<std::string> itemPlaces() {
  auto collections = platform::findViewsOfClass<platform::CollectionView>();
  auto* collection = collections.empty() ? nullptr : collections.front().get();
  return placesOf(collection, [&](int s) { return collection->numberOfItems(s); });
}

// Only the first paged strip counts. Content 1000 over pages of 320 gives ceil(3.125) = 4; the
// 1e-9 keeps a quotient such as 3.0000000001 from rounding up to 4. A zero page size gives 0
// pages.
std::optional<int> pageCount() {
  for (const auto& strip : platform::findViewsOfClass<platform::ScrollView>()) {
    if (!strip->isPagingEnabled()) continue;
    const double size = pageSize(*strip);
    const double extent =
        pagesAcross(*strip) ? strip->contentSize().width : strip->contentSize().height;
    return size > 0 ? static_cast<int>(std::ceil(extent / size - 1e-9)) : 0;
  }
  return std::nullopt;
}

std::vector<std::string> pageNumbers() {
  return numbers(static_cast<std::size_t>(pageCount().value_or(0)), 1);
}

std::vector<std::string> switchNames() {
  const auto switches = platform::switchesOnScreen();
  // Switches are offered as 1 to n, then by each caption they have.
  std::vector<std::string> out = numbers(switches.size(), 1);
  for (const auto& control : switches)
    if (!control.caption.empty()) out.push_back(control.caption);
  return out;
}

std::vector<std::string> linkNumbers() {
  auto pages = platform::findViewsOfClass<platform::WebView>();
  // Links of the first web view are numbered from 0.
  return pages.empty() ? std::vector<std::string>() : numbers(pages.front()->pageLinks().size());
}

std::vector<std::string> alertButtons() {
  std::vector<std::string> out;
  auto window = platform::Window::keyWindow();
  if (!window) return out;
  // Walks the overlays from the last one and stops at the first alert panel it meets.
  const auto overlays = window->overlays();
  for (auto it = overlays.rbegin(); it != overlays.rend(); ++it)
    if (auto* panel = dynamic_cast<const platform::AlertPanel*>(it->view.get())) {
      for (const auto& button : panel->buttons()) out.push_back(button.title);
      break;
    }
  return out;
}

// The last line that opens with an alert or sheet wins.
std::string alertOnScreen(const std::string& screen) {
  std::string found;
  for (const auto& line : splitLines(screen))
    for (const char* start : {"alert ", "alert:", "sheet ", "sheet:"})
      if (platform::startsWith(line, start)) found = line;
  return found;
}

std::string paymentStatusesSaid() {
  std::string said;
  const auto& statuses = platform::PaymentApp::kResultStatuses;
  for (std::size_t i = 0; i < std::size(statuses); ++i)
    said += std::string(i == 0                         ? ""
                        : i + 1 == std::size(statuses) ? " or "
                                                       : ", ") +
            statuses[i].code + " " + statuses[i].meaning;
  return said;
}

std::string maskTickets(const std::string& text) {
  // The value of an "st" or "ticket" query parameter, in any case, runs up to "&", "#", white
  // space or a quote: "?ticket=abc&x=1" becomes "?ticket=********&x=1".
  static const std::regex ticket(R"(([?&](st|ticket)=)[^&#\s"]+)", std::regex::icase);
  return std::regex_replace(text, ticket, "$1********");
}

// Counts terminal columns, one per code point and two for a wide one, so "é" is one column though
// it takes two bytes.
std::size_t displayWidth(const std::string& text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    auto [point, length] = codePointAt(text, at);
    width += isWide(point) ? 2 : 1;
    at += length;
  }
  return width;
}

// Words split on white space are joined by single spaces and broken before a word that would pass
// `width`. A word wider than the line stays whole on a line of its own. With `hanging` the first
// line gets no indent, since the caller's text already fills those columns; empty text gives just
// the indent and a break.
std::string wrapText(const std::string& text, std::size_t indent, std::size_t width, bool hanging) {
  std::string out = hanging ? "" : std::string(indent, ' ');
  std::size_t column = indent;
  bool lineEmpty = true;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    const std::size_t w = displayWidth(word);
    if (!lineEmpty && column + 1 + w > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineEmpty = true;
    }
    if (!lineEmpty) {
      out += " ";
      ++column;
    }
    out += word;
    column += w;
    lineEmpty = false;
  }
  return out + "\n";
}

std::string helpTable(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string out;
  for (const auto& [usage, summary] : rows) {
    const std::string first = "  " + usage;
    const std::size_t width = displayWidth(first);
    // The usage keeps the line when two spaces at least are left before the column: "  open NAME"
    // (11 columns) is padded with 11 spaces and the summary follows. A longer usage takes a line
    // of its own, with the summary on the next lines under the column.
    if (width + 2 <= kHelpColumn) {
      out +=
          first + std::string(kHelpColumn - width, ' ') + wrapText(summary, kHelpColumn, 80, true);
    } else {
      out += first + "\n" + wrapText(summary, kHelpColumn);
    }
  }
  return out;
}

}  // namespace console
