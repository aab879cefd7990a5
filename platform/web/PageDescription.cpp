/*
 * Walks a page element by element and turns what can be seen into lines for the player.
 * `PageDocument::walk` calls `enter` before each element and `leave` after the inside of one it
 * entered. Text nodes join the running text piece of the current line. Pictures, form controls and
 * numbered links become pieces of their own. Block elements end the line and push their marker and
 * box onto `outer_`; `leave` pops them back. Table cells mark their contents with start and end
 * pieces. `describePage` ends the last line itself, so the pieces still pending are kept.
 */
#include "platform/web/PageDescription.h"

#include <algorithm>
#include <map>

#include "platform/web/PageAddress.h"
#include "platform/web/PageDocument.h"

namespace platform {

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

class Describer {
 public:
  Describer(const PageDocument& page,
            const std::function<std::uint32_t(const litehtml::element&)>& field)
      : field_(field) {
    auto links = page.links();
    // Maps each link element to its place in `links()`. That list holds only shown `a[href]`
    // elements, so any other `<a>` is not found and is entered like an inline element.
    for (std::size_t i = 0; i < links.size(); ++i) linkNumbers_[links[i].element.get()] = i;
  }

  // Whether to go inside `e`; what it shows when it is a leaf.
  bool enter(const litehtml::element& e) {
    const std::string tag = PageDocument::tagName(e);
    if (tag.empty()) {
      litehtml::tstring t;
      const_cast<litehtml::element&>(e).get_text(t);
      const Rect box = PageDocument::borderBox(e);
      // Adjacent text nodes become one piece whose box covers both. For example, "Hello" at
      // (0,0,40,16) and " world" at (40,0,45,16) give one run at (0,0,85,16) with line height 16.
      if (!pieces_.empty() && pieces_.back().kind == Piece::Kind::Text) {
        Piece& run = pieces_.back();
        run.text += t;
        run.lineHeight = std::max(run.lineHeight, box.height());
        // An empty box is replaced rather than joined, so a box with no size cannot stretch the
        // run out to the origin.
        if (run.box.isEmpty()) {
          run.box = box;
        } else if (!box.isEmpty()) {
          const double x0 = std::min(run.box.minX(), box.minX());
          const double y0 = std::min(run.box.minY(), box.minY());
          run.box = Rect(x0, y0, std::max(run.box.maxX(), box.maxX()) - x0,
                         std::max(run.box.maxY(), box.maxY()) - y0);
        }
      } else {
        add(Piece::Kind::Text, t, box).lineHeight = box.height();
      }
      return false;
    }
    // The text branch above comes first, so a text node is never tested here; it is left out only
    // when the element around it is.
    if (e.get_display() == litehtml::display_none ||
        e.get_visibility() != litehtml::visibility_visible)
      return false;
    if (tag == "br") {
      endLine();
      return false;
    }
    // A picture or a field shows only when its own box is on screen, whatever its line's is.
    if (tag == "img") {
      add(Piece::Kind::Picture, pictureName(PageDocument::attribute(e, "src")),
          PageDocument::borderBox(e));
      return false;
    }
    if (tag == "input" || tag == "textarea" || tag == "select" || tag == "button") {
      add(Piece::Kind::Field, {}, PageDocument::borderBox(e)).field = field_(e);
      return false;
    }
    // A numbered link is taken whole: its inside is not walked, so its text is not read twice.
    if (tag == "a") {
      if (auto it = linkNumbers_.find(&e); it != linkNumbers_.end()) {
        std::string text = PageDocument::textOf(e);
        if (text.empty())
          for (const auto& img : const_cast<litehtml::element&>(e).select_all("img"))
            text = "picture " + pictureName(PageDocument::attribute(*img, "src"));
        add(Piece::Kind::Link,
            "link " + std::to_string(it->second) +
                (text.empty() ? "" : " " + (text.rfind("picture ", 0) == 0 ? text : quoted(text))));
        return false;
      }
    }
    const auto display = e.get_display();
    // A cell is entered without ending the line, so a row's cells share one line, each marked by
    // start and end pieces.
    if (display == litehtml::display_table_cell) {
      add(Piece::Kind::CellStart, {});
      return true;
    }
    if (!isBlock(display)) return true;
    endLine();
    std::string prefix;
    // A heading gets its tag as a marker, for example "h2 ". A list item's marker on the next line
    // replaces it.
    if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') prefix = tag + " ";
    if (display == litehtml::display_list_item) prefix = marker(e);
    if (display == litehtml::display_table_row) prefix = "row: ";
    // Each list keeps its own count; `leave` drops it, so a nested list starts again at 1.
    if (tag == "ol" || tag == "ul") counters_.push_back(0);
    // Saved here and put back in `leave`, so the lines after a nested block get the outer block's
    // marker and box again.
    outer_.push_back({prefix_, box_});
    prefix_ = prefix;
    box_ = boxOf(e);
    return true;
  }

  // After the inside of an element `enter` went into.
  void leave(const litehtml::element& e) {
    const auto display = e.get_display();
    if (display == litehtml::display_table_cell) {
      add(Piece::Kind::CellEnd, {});
      return;
    }
    if (!isBlock(display)) return;
    endLine();
    prefix_ = outer_.back().prefix;
    box_ = outer_.back().box;
    outer_.pop_back();
    const std::string tag = PageDocument::tagName(e);
    if (tag == "ol" || tag == "ul") counters_.pop_back();
  }

  std::vector<LaidOutPage::Line> lines;

  void endLine() {
    // A line with no pieces is dropped, so empty blocks add no lines.
    if (!pieces_.empty()) lines.push_back({prefix_, box_, std::move(pieces_)});
    pieces_.clear();
    // A block's later lines carry no marker of their own.
    if (!prefix_.empty() && prefix_ != "row: " && prefix_[0] != 'h') prefix_ = "  ";
  }

 private:
  using Piece = LaidOutPage::Piece;
  struct Outer {
    std::string prefix;
    Rect box;
  };
  Piece& add(Piece::Kind kind, std::string text, const Rect& box = {}) {
    Piece piece;
    piece.kind = kind;
    piece.text = std::move(text);
    piece.box = box;
    pieces_.push_back(std::move(piece));
    return pieces_.back();
  }
  static bool isBlock(litehtml::style_display display) {
    return display != litehtml::display_inline && display != litehtml::display_inline_text &&
           display != litehtml::display_inline_block && display != litehtml::display_inline_table;
  }
  // Where a block lies; a table row has no box of its own but its cells'.
  static Rect boxOf(const litehtml::element& e) {
    if (e.get_display() != litehtml::display_table_row) return PageDocument::borderBox(e);
    // Start values that any real cell replaces.
    double top = 1e18, bottom = -1e18, left = 1e18, right = -1e18;
    for (std::size_t i = 0; i < e.get_children_count(); ++i) {
      Rect cell = PageDocument::borderBox(*e.get_child(static_cast<int>(i)));
      top = std::min(top, cell.minY());
      bottom = std::max(bottom, cell.maxY());
      left = std::min(left, cell.minX());
      right = std::max(right, cell.maxX());
    }
    // A row with no cells keeps top above bottom and gets an empty box.
    return bottom < top ? Rect() : Rect(left, top, right - left, bottom - top);
  }
  std::string marker(const litehtml::element& e) {
    // The count goes up before the style is read, so an item with `list-style-type: none` still
    // takes a number.
    if (!counters_.empty()) ++counters_.back();
    const char* style = e.get_style_property("list-style-type", true, "disc");
    if (style && std::string(style) == "none") return "";
    // An item outside any `ol` or `ul` gets a bullet.
    if (counters_.empty()) return "• ";
    auto parent = e.parent();
    // Only an item whose direct parent is an `ol` is numbered, by the innermost list's count. For
    // example, the third `li` gives "3. ".
    if (parent && PageDocument::tagName(*parent) == "ol")
      return std::to_string(counters_.back()) + ". ";
    return "• ";
  }

  // Held by reference: the function given to `describePage` lives as long as the describer does.
  const std::function<std::uint32_t(const litehtml::element&)>& field_;
  std::map<const litehtml::element*, std::size_t> linkNumbers_;
  std::vector<Piece> pieces_;
  std::vector<int> counters_;
  std::string prefix_;
  Rect box_;
  std::vector<Outer> outer_;
};

}  // namespace

std::vector<LaidOutPage::Line> describePage(
    const PageDocument& page, const std::function<std::uint32_t(const litehtml::element&)>& field) {
  auto root = page.root();
  // A page without a root has no lines.
  if (!root) return {};
  Describer describer(page, field);
  PageDocument::walk(
      *root, [&](const litehtml::element& e) { return describer.enter(e); },
      [&](const litehtml::element& e) { describer.leave(e); });
  describer.endLine();
  return std::move(describer.lines);
}

}  // namespace platform
