#include "platform/web/PageDescription.h"

#include <algorithm>
#include <map>

#include "platform/web/PageDocument.h"

namespace platform {

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

class Describer {
 public:
  Describer(const PageDocument& page, const Rect& visible,
            const std::function<std::string(const litehtml::element&)>& field)
      : visible_(visible), field_(field) {
    auto links = page.links();
    for (std::size_t i = 0; i < links.size(); ++i) linkNumbers_[links[i].element.get()] = i;
  }

  // Whether to go inside `e`; what it shows when it is a leaf.
  bool enter(const litehtml::element& e) {
    const std::string tag = PageDocument::tagName(e);
    if (tag.empty()) {
      litehtml::tstring t;
      const_cast<litehtml::element&>(e).get_text(t);
      for (char c : t) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!space)
          run_ += c;
        else if (!run_.empty() && run_.back() != ' ')
          run_ += ' ';
      }
      return false;
    }
    if (e.get_display() == litehtml::display_none ||
        e.get_visibility() != litehtml::visibility_visible)
      return false;
    if (tag == "br") {
      endLine();
      return false;
    }
    // A picture or a field shows only when its own box is on screen, whatever its line's is.
    if (tag == "img") {
      if (shows(e)) piece("picture " + pictureName(PageDocument::attribute(e, "src")));
      return false;
    }
    if (tag == "input" || tag == "textarea" || tag == "select" || tag == "button") {
      if (shows(e)) piece(field_(e));
      return false;
    }
    if (tag == "a") {
      if (auto it = linkNumbers_.find(&e); it != linkNumbers_.end()) {
        std::string text = PageDocument::textOf(e);
        if (text.empty())
          for (const auto& img : const_cast<litehtml::element&>(e).select_all("img"))
            text = "picture " + pictureName(PageDocument::attribute(*img, "src"));
        piece("link " + std::to_string(it->second) +
              (text.empty() ? "" : " " + (text.rfind("picture ", 0) == 0 ? text : quoted(text))));
        return false;
      }
    }
    const auto display = e.get_display();
    if (display == litehtml::display_table_cell) {
      endRun();
      if (!pieces_.empty()) pieces_.push_back("|");
      return true;
    }
    if (!isBlock(display)) return true;
    endLine();
    std::string prefix;
    if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') prefix = tag + " ";
    if (display == litehtml::display_list_item) prefix = marker(e);
    if (display == litehtml::display_table_row) prefix = "row: ";
    if (tag == "ol" || tag == "ul") counters_.push_back(0);
    outer_.push_back({prefix_, box_});
    prefix_ = prefix;
    box_ = boxOf(e);
    return true;
  }

  // After the inside of an element `enter` went into.
  void leave(const litehtml::element& e) {
    const auto display = e.get_display();
    if (display == litehtml::display_table_cell) {
      endRun();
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

  std::vector<std::string> lines;

  void endLine() {
    endRun();
    if (!pieces_.empty() && !box_.intersection(visible_).isEmpty()) {
      std::string line = prefix_;
      for (std::size_t i = 0; i < pieces_.size(); ++i) line += (i ? " " : "") + pieces_[i];
      lines.push_back(line);
    }
    pieces_.clear();
    // A block's later lines carry no marker of their own.
    if (!prefix_.empty() && prefix_ != "row: " && prefix_[0] != 'h') prefix_ = "  ";
  }

 private:
  struct Outer {
    std::string prefix;
    Rect box;
  };
  bool shows(const litehtml::element& e) const {
    return !PageDocument::borderBox(e).intersection(visible_).isEmpty();
  }
  static bool isBlock(litehtml::style_display display) {
    return display != litehtml::display_inline && display != litehtml::display_inline_text &&
           display != litehtml::display_inline_block && display != litehtml::display_inline_table;
  }
  void endRun() {
    auto b = run_.find_first_not_of(' ');
    if (b != std::string::npos)
      pieces_.push_back(quoted(run_.substr(b, run_.find_last_not_of(' ') - b + 1)));
    run_.clear();
  }
  void piece(const std::string& text) {
    endRun();
    if (!text.empty()) pieces_.push_back(text);
  }
  // Where a block lies; a table row has no box of its own but its cells'.
  static Rect boxOf(const litehtml::element& e) {
    if (e.get_display() != litehtml::display_table_row) return PageDocument::borderBox(e);
    double top = 1e18, bottom = -1e18, left = 1e18, right = -1e18;
    for (std::size_t i = 0; i < e.get_children_count(); ++i) {
      Rect cell = PageDocument::borderBox(*e.get_child(static_cast<int>(i)));
      top = std::min(top, cell.minY());
      bottom = std::max(bottom, cell.maxY());
      left = std::min(left, cell.minX());
      right = std::max(right, cell.maxX());
    }
    return bottom < top ? Rect() : Rect(left, top, right - left, bottom - top);
  }
  std::string marker(const litehtml::element& e) {
    if (!counters_.empty()) ++counters_.back();
    const char* style = e.get_style_property("list-style-type", true, "disc");
    if (style && std::string(style) == "none") return "";
    if (counters_.empty()) return "• ";
    auto parent = e.parent();
    if (parent && PageDocument::tagName(*parent) == "ol")
      return std::to_string(counters_.back()) + ". ";
    return "• ";
  }

  Rect visible_;
  const std::function<std::string(const litehtml::element&)>& field_;
  std::map<const litehtml::element*, std::size_t> linkNumbers_;
  std::vector<std::string> pieces_;
  std::vector<int> counters_;
  std::string run_, prefix_;
  Rect box_;
  std::vector<Outer> outer_;
};

}  // namespace

std::string pictureName(const std::string& src) {
  std::string path = src.substr(0, src.find_first_of("?#"));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> describePage(
    const PageDocument& page, const Rect& visible,
    const std::function<std::string(const litehtml::element&)>& field) {
  auto root = page.root();
  if (!root) return {};
  Describer describer(page, visible, field);
  PageDocument::walk(
      *root, [&](const litehtml::element& e) { return describer.enter(e); },
      [&](const litehtml::element& e) { describer.leave(e); });
  describer.endLine();
  return describer.lines;
}

}  // namespace platform
