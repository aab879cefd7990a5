/*
 * Turns a window into plain text, one line per thing on screen, top to bottom: the navigation bar,
 * each content element from ScreenScan with tables, collections and web pages expanded into
 * indented lines beneath it, the tab bar, each overlay, then a keyboard line. Rows and items are
 * judged by the part of them in view and not under a pinned header, and refresh header and footer
 * lines go first and last in their list. Every line ends with a newline.
 */
#include "platform/testing/DescribeScreen.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/foundation/Text.h"
#include "platform/testing/ScreenScan.h"
#include "platform/ui/AlertPanel.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshFooter.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Toast.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {

using Kind = ScreenElement::Kind;

// The elements inside a view, on one line.
std::string inside(View& view, const Rect& clip, bool namePlaces = false) {
  std::string out;
  for (const auto& e : ScreenScan::elementsIn(view, clip)) {
    // Elements come in ScreenScan's order, joined with " | " so a whole row reads on one line.
    if (!out.empty()) out += " | ";
    // A label of several paragraphs stays on the row's line.
    out += replaceAll(ScreenScan::describe(e, namePlaces), "\n", " / ");
  }
  return out;
}

// A row or an item with nothing to read in view: cut, when only part of it is in view (the
// edge of a message bubble whose text lies out of view), else empty.
std::string orCut(std::string text, const View& cell, const Rect& inView) {
  if (!text.empty()) return text;
  const Rect whole = cell.convertRectToWindow(cell.bounds());
  // Half a point of slack keeps rounding in converted frames from calling a fully shown cell cut:
  // a 44-high cell with 43.8 in view is empty, with 30 in view cut.
  constexpr double kSlack = 0.5;
  return inView.height() < whole.height() - kSlack || inView.width() < whole.width() - kSlack
             ? "(cut: nothing of it to read in view)"
             : "(empty)";
}

std::string accessoryMark(const TableViewCell& cell) {
  switch (cell.accessoryType()) {
    case TableViewCellAccessoryType::DisclosureIndicator:
      return " >";
    case TableViewCellAccessoryType::Checkmark:
      return " ✓";
    case TableViewCellAccessoryType::DetailButton:
      return " (i)";
    case TableViewCellAccessoryType::DetailDisclosureButton:
      return " (i) >";
    case TableViewCellAccessoryType::None:
      return "";
  }
  return "";
}

using Entry = std::pair<double, std::string>;

// Keys of -1e9 and 1e9 sort the refresh header first and the footer last; the footer is skipped
// when hidden, the header only when out of the clip.
void refreshEntries(ScrollView& sv, const Rect& clip, std::vector<Entry>& entries) {
  if (auto h = sv.header(); h && !ScreenScan::visibleRect(*h).intersection(clip).isEmpty())
    entries.push_back({-1e9, ScreenScan::describe({Kind::RefreshHeader, h, {}})});
  if (auto f = sv.footer();
      f && !f->isHidden() && !ScreenScan::visibleRect(*f).intersection(clip).isEmpty())
    entries.push_back({1e9, ScreenScan::describe({Kind::RefreshFooter, f, {}})});
}

void describeTable(TableView& table, const Rect& clip, bool namePlaces,
                   std::vector<std::string>& lines) {
  std::vector<Entry> entries;
  // Header and footer views join only when in the clip and holding text; their sort key is the top
  // of their visible part.
  auto add = [&](const std::shared_ptr<View>& v, const std::string& prefix) {
    if (!v || v->isHidden()) return;
    Rect r = ScreenScan::visibleRect(*v).intersection(clip);
    if (r.isEmpty()) return;
    std::string text = inside(*v, clip);
    if (!text.empty()) entries.push_back({r.y(), prefix + text});
  };
  add(table.tableHeaderView(), "header: ");
  // Every section is asked, not only those on screen; the clip check drops the ones out of view.
  for (int s = 0; s < table.numberOfSections(); ++s) {
    add(table.headerViewForSection(s), "section " + std::to_string(s) + ": ");
    add(table.footerViewForSection(s), "footer " + std::to_string(s) + ": ");
  }
  for (const auto& path : table.indexPathsForVisibleRows()) {
    auto cell = table.cellForRow(path);
    if (!cell || cell->isHidden()) continue;
    // A row under a pinned section header shows only below it.
    Rect r = ScreenScan::uncoveredRect(*cell, ScreenScan::visibleRect(*cell).intersection(clip));
    if (r.isEmpty()) continue;
    // A row line reads as "row ", the index path, ": ", its contents or the cut/empty mark, then
    // the accessory mark.
    std::string line = "row " + path.describe() + ": " +
                       orCut(inside(*cell, clip, namePlaces), *cell, r) + accessoryMark(*cell);
    if (cell->isSelected()) line += " (selected)";
    entries.push_back({r.y(), line});
  }
  add(table.tableFooterView(), "footer: ");
  refreshEntries(table, clip, entries);
  // The stable sort keeps insertion order (table header, sections, rows, table footer) among
  // entries with the same top.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.first < b.first; });
  for (auto& e : entries) lines.push_back("  " + e.second);
  // Section index titles come last, on one line joined by spaces.
  if (!table.sectionIndexTitles().empty())
    lines.push_back("  index: " + [&] {
      std::string t;
      for (const auto& title : table.sectionIndexTitles()) t += (t.empty() ? "" : " ") + title;
      return t;
    }());
}

void describeCollection(CollectionView& cv, const Rect& clip, bool namePlaces,
                        std::vector<std::string>& lines) {
  // Each entry keeps its whole visible rect so items on one row can be ordered left to right.
  std::vector<std::pair<Rect, std::string>> entries;
  for (int s = 0; s < cv.numberOfSections(); ++s)
    for (const char* kind :
         {kCollectionElementKindSectionHeader, kCollectionElementKindSectionFooter})
      if (auto v = cv.supplementaryView(kind, s); v && !v->isHidden()) {
        Rect r = ScreenScan::visibleRect(*v).intersection(clip);
        std::string text = inside(*v, clip);
        if (!r.isEmpty() && !text.empty())
          entries.push_back(
              {r,
               std::string(kind == kCollectionElementKindSectionHeader ? "section " : "footer ") +
                   std::to_string(s) + ": " + text});
      }
  for (const auto& path : cv.indexPathsForVisibleItems()) {
    auto cell = cv.cellForItem(path);
    if (!cell || cell->isHidden()) continue;
    Rect r = ScreenScan::uncoveredRect(*cell, ScreenScan::visibleRect(*cell).intersection(clip));
    if (r.isEmpty()) continue;
    std::string line =
        "item " + path.describe() + ": " + orCut(inside(*cell, clip, namePlaces), *cell, r);
    if (cell->isSelected()) line += " (selected)";
    entries.push_back({r, line});
  }
  // By top, then left, so a grid reads row by row: items at (100,0), (0,50) and (0,0) come out as
  // (0,0), (100,0), (0,50).
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    if (a.first.y() != b.first.y()) return a.first.y() < b.first.y();
    return a.first.x() < b.first.x();
  });
  // The refresh entries are not sorted with the items: the header line goes before them and the
  // footer after, chosen by the sign of the key.
  std::vector<Entry> refresh;
  refreshEntries(cv, clip, refresh);
  for (auto& e : refresh)
    if (e.first < 0) lines.push_back("  " + e.second);
  for (auto& e : entries) lines.push_back("  " + e.second);
  for (auto& e : refresh)
    if (e.first > 0) lines.push_back("  " + e.second);
}

std::string navigationLine(NavigationBar& bar, const Rect& clip) {
  std::string line = "navigation:";
  auto item = [&](const std::shared_ptr<View>& v) {
    if (!v || v->isHidden()) return;
    // Buttons are described as a whole view; other items by what they contain, or by the view
    // itself when they hold nothing to read.
    std::string text = v->className() == "Button" ? ScreenScan::describeView(*v) : inside(*v, clip);
    if (text.empty()) text = ScreenScan::describeView(*v);
    line += " " + text;
  };
  for (const auto& v : bar.leftViews()) item(v);
  if (auto title = bar.titleView(); title && !title->isHidden()) {
    // A label title is quoted from its text with the cut mark when shown cut, and adds nothing
    // when empty; other title views add their contents.
    if (auto* label = dynamic_cast<Label*>(title.get())) {
      // The bar gives the title what its buttons leave; a longer one shows cut.
      if (!label->text().empty())
        line += " " + ScreenScan::quoted(label->text()) +
                (label->shownText().cut ? ScreenScan::kCut : "");
    } else {
      std::string text = inside(*title, clip);
      if (!text.empty()) line += " " + text;
    }
  }
  for (const auto& v : bar.rightViews()) item(v);
  return line;
}

// Titles in order, the selected one in brackets and a badge in parentheses: Home and Me, with Me
// selected and badge "3", give "tabs: Home [Me](3)".
std::string tabsLine(TabBar& bar) {
  std::string line = "tabs:";
  for (std::size_t i = 0; i < bar.items().size(); ++i) {
    const auto& item = bar.items()[i];
    std::string t = item->title();
    if (static_cast<int>(i) == bar.selectedIndex()) t = "[" + t + "]";
    if (item->badgeValue()) t += "(" + *item->badgeValue() + ")";
    line += " " + t;
  }
  return line;
}

// HUD and toast views are cast by the overlay kind alone; alert and sheet views are checked,
// giving a bare "alert" when the view is not an AlertPanel.
std::string overlayLine(const Window::Overlay& o) {
  switch (o.kind) {
    case Window::OverlayKind::ProgressHUD: {
      auto& hud = static_cast<ProgressHUD&>(*o.view);
      std::string line = "hud:";
      // Only indeterminate mode adds a spinner mark; other modes add nothing for the mode.
      if (hud.mode() == ProgressHUDMode::Indeterminate) line += " spinner";
      if (!hud.labelText().empty()) line += " " + ScreenScan::quoted(hud.labelText());
      if (!hud.detailsLabelText().empty()) line += " " + ScreenScan::quoted(hud.detailsLabelText());
      return line;
    }
    case Window::OverlayKind::Toast: {
      auto& toast = static_cast<Toast&>(*o.view);
      return std::string("toast ") + (toast.kind() == ToastKind::Success ? "success" : "info") +
             ": " + ScreenScan::quoted(toast.text());
    }
    case Window::OverlayKind::Alert:
    case Window::OverlayKind::ActionSheet: {
      auto* panel = dynamic_cast<AlertPanel*>(o.view.get());
      if (!panel) return "alert";
      std::string line = o.kind == Window::OverlayKind::Alert ? "alert" : "sheet";
      if (panel->title() && !panel->title()->empty())
        line += " " + ScreenScan::quoted(*panel->title());
      line += ":";
      if (panel->message() && !panel->message()->empty())
        line += " " + ScreenScan::quoted(*panel->message());
      // Buttons in order, each in brackets, a disabled one marked: [OK] [Delete] (disabled).
      for (const auto& b : panel->buttons())
        line += " [" + b.title + "]" + (b.enabled ? "" : " (disabled)");
      return line;
    }
  }
  return {};
}

}  // namespace

// With no key window the text says so instead of being empty.
std::string describeScreen(bool namePlaces) {
  auto window = Window::keyWindow();
  if (!window) return "(no key window)\n";
  return describeScreen(*window, namePlaces);
}

std::string describeScreen(Window& window, bool namePlaces) {
  ScreenScan scan(window);
  // The window's bounds clip the navigation bar; each content element's expansion is clipped to
  // that element's own frame.
  const Rect clip = window.bounds();
  std::vector<std::string> lines;
  if (auto bar = scan.navigationBar()) lines.push_back(navigationLine(*bar, clip));
  for (const auto& e : scan.content()) {
    lines.push_back(ScreenScan::describe(e, namePlaces));
    // Each expansion follows the element's own line, indented by two spaces.
    if (e.kind == Kind::Table)
      describeTable(static_cast<TableView&>(*e.view), e.frame, namePlaces, lines);
    if (e.kind == Kind::Collection)
      describeCollection(static_cast<CollectionView&>(*e.view), e.frame, namePlaces, lines);
    if (e.kind == Kind::Web)
      for (const auto& line : static_cast<WebView&>(*e.view).describePage(e.frame))
        lines.push_back("  " + line);
  }
  if (auto bar = scan.tabBar()) lines.push_back(tabsLine(*bar));
  // Overlays follow in the window's order, after everything but the keyboard line.
  for (const auto& o : window.overlays()) lines.push_back(overlayLine(o));
  if (window.isKeyboardVisible()) lines.push_back("keyboard");
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace platform
