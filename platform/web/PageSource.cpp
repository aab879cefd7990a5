#include "platform/web/PageSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include "platform/foundation/Text.h"

namespace platform {

namespace {

char asciiLower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string asciiLowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), asciiLower);
  return out;
}

bool isHtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The value after "charset=" in a header or a <meta>'s attributes, lower case.
std::string charsetParameter(std::string_view text) {
  const std::string lowered = asciiLowered(text);
  const auto at = lowered.find("charset");
  if (at == std::string::npos) return {};
  std::size_t i = at + 7;
  while (i < lowered.size() && isHtmlSpace(lowered[i])) ++i;
  if (i >= lowered.size() || lowered[i] != '=') return {};
  ++i;
  while (i < lowered.size() && (isHtmlSpace(lowered[i]) || lowered[i] == '"' || lowered[i] == '\''))
    ++i;
  std::string value;
  for (; i < lowered.size(); ++i) {
    const char c = lowered[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.' &&
        c != ':')
      break;
    value += c;
  }
  return value;
}

// A charset label as browsers read it, in ICU's name; empty when ICU knows no such charset.
std::string canonicalCharset(const std::string& label) {
  static const std::unordered_map<std::string, std::string> kAliases = {
      {"utf-8", "utf-8"},
      {"utf8", "utf-8"},
      {"unicode-1-1-utf-8", "utf-8"},
      // A page that says UTF-16 in its markup was read as ASCII to find that: it is not.
      {"utf-16", "utf-8"},
      {"utf-16le", "utf-8"},
      {"utf-16be", "utf-8"},
      // The GB family decodes as its superset.
      {"gb2312", "gb18030"},
      {"gbk", "gb18030"},
      {"x-gbk", "gb18030"},
      {"chinese", "gb18030"},
      {"csgb2312", "gb18030"},
      {"iso-ir-58", "gb18030"},
      {"gb_2312-80", "gb18030"},
      {"gb_2312", "gb18030"},
      {"cp936", "gb18030"},
      {"windows-936", "gb18030"},
      {"gb18030", "gb18030"},
      {"big5", "big5-hkscs"},
      {"big5-hkscs", "big5-hkscs"},
      {"cn-big5", "big5-hkscs"},
      {"csbig5", "big5-hkscs"},
      {"x-x-big5", "big5-hkscs"},
      {"iso-8859-1", "windows-1252"},
      {"latin1", "windows-1252"},
      {"ascii", "windows-1252"},
      {"us-ascii", "windows-1252"},
      {"windows-1252", "windows-1252"},
  };
  if (label.empty()) return {};
  if (auto it = kAliases.find(label); it != kAliases.end()) return it->second;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(label.c_str(), &status);
  if (U_FAILURE(status) || !converter) return {};
  ucnv_close(converter);
  return label;
}

// The charset a <meta> near the top of the page names.
std::string metaCharset(std::string_view bytes) {
  const std::string head = asciiLowered(bytes.substr(0, std::min<std::size_t>(bytes.size(), 4096)));
  for (std::size_t at = head.find("<meta"); at != std::string::npos;
       at = head.find("<meta", at + 5)) {
    const auto end = head.find('>', at);
    const std::string tag =
        head.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (auto found = canonicalCharset(charsetParameter(tag)); !found.empty()) return found;
  }
  return {};
}

// --- Lengths in style sheets.

bool isNameByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string plainNumber(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.4f", value);
  std::string out = buffer;
  out.erase(out.find_last_not_of('0') + 1);
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

// Copies the CSS in `css` to `out`, rewriting numbers the engine misreads or overflows on.
void appendBoundedStyle(std::string& out, std::string_view css) {
  std::size_t i = 0;
  const std::size_t n = css.size();
  while (i < n) {
    const char c = css[i];
    if (c == '/' && i + 1 < n && css[i + 1] == '*') {
      const auto end = css.find("*/", i + 2);
      const std::size_t stop = end == std::string_view::npos ? n : end + 2;
      out.append(css.substr(i, stop - i));
      i = stop;
    } else if (c == '"' || c == '\'') {
      std::size_t j = i + 1;
      while (j < n && css[j] != c && css[j] != '\n') j += css[j] == '\\' ? 2 : 1;
      j = std::min(n, j + 1);
      out.append(css.substr(i, j - i));
      i = j;
    } else if (c == '\\') {
      out.append(css.substr(i, std::min<std::size_t>(2, n - i)));
      i += 2;
    } else if (isAsciiAlpha(c) || c == '_' || c == '#' || c == '@' ||
               static_cast<unsigned char>(c) >= 0x80 ||
               (c == '-' && i + 1 < n && (isAsciiAlpha(css[i + 1]) || css[i + 1] == '-'))) {
      // A name, a hash or an at-keyword: digits inside it are no number.
      std::size_t j = i + 1;
      while (j < n && isNameByte(css[j])) ++j;
      // So are those of an address written without quotes.
      if (j < n && css[j] == '(' && asciiLowered(css.substr(i, j - i)) == "url") {
        std::size_t k = j + 1;
        while (k < n && isHtmlSpace(css[k])) ++k;
        if (k < n && css[k] != '"' && css[k] != '\'') {
          const auto close = css.find(')', k);
          j = close == std::string_view::npos ? n : close + 1;
        }
      }
      out.append(css.substr(i, j - i));
      i = j;
    } else if (isAsciiDigit(c) || ((c == '.' || c == '+' || c == '-') && i + 1 < n &&
                                   (isAsciiDigit(css[i + 1]) || (css[i + 1] == '.' && i + 2 < n &&
                                                                 isAsciiDigit(css[i + 2]))))) {
      std::size_t j = i;
      if (css[j] == '+' || css[j] == '-') ++j;
      while (j < n && isAsciiDigit(css[j])) ++j;
      if (j + 1 < n && css[j] == '.' && isAsciiDigit(css[j + 1])) {
        ++j;
        while (j < n && isAsciiDigit(css[j])) ++j;
      }
      bool exponent = false;
      if (j < n && (css[j] == 'e' || css[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < n && (css[k] == '+' || css[k] == '-')) ++k;
        if (k < n && isAsciiDigit(css[k])) {
          while (k < n && isAsciiDigit(css[k])) ++k;
          exponent = true;
          j = k;
        }
      }
      const std::string number(css.substr(i, j - i));
      const double value = std::strtod(number.c_str(), nullptr);
      if (exponent || std::fabs(value) > PageSource::kMaxLength)
        out += plainNumber(std::isfinite(value)
                               ? std::clamp(value, -PageSource::kMaxLength, PageSource::kMaxLength)
                               : 0);
      else
        out += number;
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
}

// --- Markup.

enum TagFlag : unsigned {
  kVoid = 1u << 0,
  kRawText = 1u << 1,
  kFormatting = 1u << 2,
  kSpecial = 1u << 3,
  kScopeBoundary = 1u << 4,  // ends "in scope"
  kClosesP = 1u << 5,
  kHeading = 1u << 6,
  kMarker = 1u << 7,  // keeps formatting from crossing it
};

unsigned tagFlags(const std::string& name) {
  static const std::unordered_map<std::string, unsigned> kFlags = [] {
    std::unordered_map<std::string, unsigned> f;
    for (const char* t :
         {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img",
          "image", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"})
      f[t] |= kVoid;
    for (const char* t : {"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                          "noframes", "plaintext"})
      f[t] |= kRawText;
    for (const char* t : {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small",
                          "strike", "strong", "tt", "u"})
      f[t] |= kFormatting;
    for (const char* t :
         {"address", "applet",     "area",     "article",    "aside",     "base",     "basefont",
          "bgsound", "blockquote", "body",     "br",         "button",    "caption",  "center",
          "col",     "colgroup",   "dd",       "details",    "dir",       "div",      "dl",
          "dt",      "embed",      "fieldset", "figcaption", "figure",    "footer",   "form",
          "frame",   "frameset",   "h1",       "h2",         "h3",        "h4",       "h5",
          "h6",      "head",       "header",   "hgroup",     "hr",        "html",     "iframe",
          "img",     "input",      "keygen",   "li",         "link",      "listing",  "main",
          "marquee", "menu",       "meta",     "nav",        "noembed",   "noframes", "noscript",
          "object",  "ol",         "p",        "param",      "plaintext", "pre",      "script",
          "section", "select",     "source",   "style",      "summary",   "table",    "tbody",
          "td",      "template",   "textarea", "tfoot",      "th",        "thead",    "title",
          "tr",      "track",      "ul",       "wbr",        "xmp",       "svg",      "math"})
      f[t] |= kSpecial;
    for (const char* t : {"applet", "caption", "html", "table", "td", "th", "marquee", "object",
                          "template", "svg", "math"})
      f[t] |= kScopeBoundary;
    for (const char* t : {"td", "th", "caption", "applet", "object", "marquee", "template"})
      f[t] |= kMarker;
    for (const char* t :
         {"address", "article", "aside",    "blockquote", "center", "details", "dialog",  "dir",
          "div",     "dl",      "fieldset", "figcaption", "figure", "footer",  "header",  "hgroup",
          "main",    "menu",    "nav",      "ol",         "p",      "section", "summary", "ul",
          "h1",      "h2",      "h3",       "h4",         "h5",     "h6",      "pre",     "listing",
          "form",    "hr",      "xmp",      "plaintext",  "li",     "dd",      "dt"})
      f[t] |= kClosesP;
    for (const char* t : {"h1", "h2", "h3", "h4", "h5", "h6"}) f[t] |= kHeading;
    return f;
  }();
  auto it = kFlags.find(name);
  return it == kFlags.end() ? 0u : it->second;
}

// A model of the parser's stack of open elements, just good enough to know how deep the next
// element would go: implied end tags, scopes, tables and formatting elements reopened after a
// misnested end tag are followed as the parser follows them, and where the model is unsure it
// errs on the deep side.
class DepthModel {
 public:
  explicit DepthModel(std::string& out) : out_(out) {}

  void text(std::string_view t) {
    if (t.empty()) return;
    reopenFormatting();
    out_.append(t);
    if (t.find_first_not_of(" \t\n\r\f") != std::string_view::npos) hadText_ = true;
  }

  // A start tag `raw` (as written) named `name`; raw-text elements come with their content.
  void startTag(const std::string& name, std::string_view raw, std::string_view rawText,
                bool rawTextClosed) {
    const unsigned flags = tagFlags(name);
    if (name == "html" || name == "body" || name == "head") {
      out_.append(raw);
      return;
    }
    if (name == "frameset") {
      // Framesets nest in one another, and the first stands for the body: one after the
      // page's text or inside another element is dropped (no frame shows here).
      if (stack_.empty() ? hadText_ : stack_.back().name != "frameset") return;
    }
    // Start tags that close others first.
    const Entry* top = stack_.empty() ? nullptr : &stack_.back();
    if ((flags & kClosesP) && top && top->pInButtonScope >= 0) closeTo(top->pInButtonScope);
    top = stack_.empty() ? nullptr : &stack_.back();
    if ((flags & kHeading) && top && top->live && (tagFlags(top->name) & kHeading))
      closeTo(stack_.size() - 1);
    top = stack_.empty() ? nullptr : &stack_.back();
    if (name == "li" && top && top->listItem >= 0) closeTo(top->listItem);
    if ((name == "dd" || name == "dt") && top && top->definition >= 0) closeTo(top->definition);
    if ((name == "option" || name == "optgroup") && top && top->name == "option")
      closeTo(stack_.size() - 1);
    // A table started in a table's body, not in one of its cells, closes that table first.
    if (name == "table" && top && top->table > top->cell)
      closeTo(static_cast<std::size_t>(top->table));
    top = stack_.empty() ? nullptr : &stack_.back();
    if (name == "a" && top) {
      // A link inside an open link closes it (unless a cell or the like stands between).
      const int a = topmost("a");
      if (a >= 0 && a > top->marker && top->special < a) closeTo(static_cast<std::size_t>(a));
    }
    bool implied = false;  // the parser adds a row group or a row first
    int impliedRows = 0;
    top = stack_.empty() ? nullptr : &stack_.back();
    if (name == "td" || name == "th" || name == "tr" || name == "tbody" || name == "thead" ||
        name == "tfoot" || name == "caption" || name == "colgroup") {
      implied = true;
      const int table = top ? top->table : -1;
      const int group = top ? top->rowGroup : -1;
      const int row = top ? top->row : -1;
      if (table < 0) {
        // Outside a table the parser drops these.
        out_.append(raw);
        return;
      }
      if (name == "td" || name == "th") {
        if (row >= 0) {
          closeTo(static_cast<std::size_t>(row), true);
        } else if (group >= 0) {
          closeTo(static_cast<std::size_t>(group), true);
          impliedRows = 1;
        } else {
          closeTo(static_cast<std::size_t>(table), true);
          impliedRows = 2;
        }
      } else if (name == "tr") {
        if (group >= 0) {
          closeTo(static_cast<std::size_t>(group), true);
        } else {
          closeTo(static_cast<std::size_t>(table), true);
          impliedRows = 1;
        }
      } else {
        closeTo(static_cast<std::size_t>(table), true);
      }
    }
    // The parser reopens them before text and inline elements; blocks and tables come first.
    if (!(flags & (kRawText | kClosesP)) && name != "table" && !implied) reopenFormatting();
    if (++elements_ > PageSource::kMaxElements) {
      ended_ = true;
      return;
    }
    if (flags & kVoid) {
      out_.append(raw);
      return;
    }
    if (flags & kRawText) {
      // Its content is text: it is a leaf wherever it stands.
      out_.append(raw);
      if (name == "style")
        appendBoundedStyle(out_, rawText);
      else
        out_.append(rawText);
      if (rawTextClosed) out_ += "</" + name + ">";
      return;
    }
    for (int i = 0; i < impliedRows; ++i)
      push(i == 0 && (impliedRows == 2 || name == "tr") ? "tbody" : "tr", true);
    if (depth_ + reopen_.size() + kImpliedDepth + kRoomInside >= PageSource::kMaxDepth) {
      // Beside the deepest element, not inside it.
      out_.append(raw);
      out_ += "</" + name + ">";
      push(name, false);
      return;
    }
    out_.append(raw);
    push(name, true);
  }

  void endTag(const std::string& name, std::string_view raw) {
    const unsigned flags = tagFlags(name);
    int at = topmost(name);
    // Any heading's end tag closes the innermost heading.
    if (flags & kHeading)
      for (const char* heading : {"h1", "h2", "h3", "h4", "h5", "h6"})
        at = std::max(at, topmost(heading));
    const Entry* top = stack_.empty() ? nullptr : &stack_.back();
    if (at < 0 || !top) {
      if (flags & kFormatting) {
        // A formatting element closed while away is not reopened any more.
        auto it = std::find(reopen_.rbegin(), reopen_.rend(), name);
        if (it != reopen_.rend()) reopen_.erase(std::next(it).base());
      }
      out_.append(raw);
      return;
    }
    const bool ghost = !stack_[static_cast<std::size_t>(at)].live;
    bool closes = false;
    if (name == "p") {
      closes = top->pInButtonScope == at;
    } else if (name == "template") {
      closes = true;  // whatever stands above it
    } else if (name == "li") {
      closes = top->listScopeLi == at;
    } else if (name == "td" || name == "th" || name == "tr" || name == "tbody" || name == "thead" ||
               name == "tfoot" || name == "table" || name == "caption" || name == "colgroup") {
      closes = top->tableScope <= at;
    } else if (flags & kFormatting) {
      // Closed at once when nothing special stands above it; else the parser moves it and
      // the depth stays as it was.
      closes = top->special < at;
    } else if (flags & kSpecial) {
      closes = top->scope <= at;
    } else {
      closes = top->special < at;
    }
    if (closes) closeTo(static_cast<std::size_t>(at));
    if (!ghost) out_.append(raw);
  }

  bool ended() const { return ended_; }

 private:
  // html and body around everything.
  static constexpr std::size_t kImpliedDepth = 2;
  // What the parser still puts inside the deepest element: a leaf (or an element put beside),
  // or a cell with the row group and row it implies.
  static constexpr std::size_t kRoomInside = 3;
  // Formatting elements waiting to be reopened beyond this are closed where they stand.
  static constexpr std::size_t kMaxReopened = 32;

  struct Entry {
    std::string name;
    bool live = true;  // false: written closed at once, beside the deepest element
    // Indexes into the stack, -1 for none: the nearest of each below or at this entry, as the
    // parser's scope checks find them.
    int special = -1, scope = -1, tableScope = -1, marker = -1;
    int pInButtonScope = -1, listItem = -1, listScopeLi = -1, definition = -1;
    int table = -1, rowGroup = -1, row = -1, cell = -1;
  };

  int topmost(const std::string& name) const {
    auto it = positions_.find(name);
    return it == positions_.end() || it->second.empty() ? -1 : it->second.back();
  }

  void push(const std::string& name, bool live) {
    const unsigned flags = tagFlags(name);
    Entry e;
    if (!stack_.empty()) e = stack_.back();
    e.name = name;
    e.live = live;
    const int self = static_cast<int>(stack_.size());
    if (flags & kSpecial) e.special = self;
    if (flags & kScopeBoundary) {
      e.scope = self;
      e.pInButtonScope = -1;
      e.listScopeLi = -1;
    }
    if (name == "button") e.pInButtonScope = -1;
    if (name == "ol" || name == "ul") e.listScopeLi = -1;
    if (name == "table" || name == "template") {
      e.tableScope = self;
      e.rowGroup = e.row = -1;
    }
    if (flags & kMarker) e.marker = self;
    // The parser's walk for li, dd and dt stops at a special element other than address,
    // div and p.
    if ((flags & kSpecial) && name != "address" && name != "div" && name != "p")
      e.listItem = e.definition = -1;
    if (name == "p") e.pInButtonScope = self;
    if (name == "li") e.listItem = e.listScopeLi = self;
    if (name == "dd" || name == "dt") e.definition = self;
    if (name == "table") e.table = self;
    if (name == "template") e.table = -1;
    if (name == "tbody" || name == "thead" || name == "tfoot") {
      e.rowGroup = self;
      e.row = -1;
    }
    if (name == "tr") e.row = self;
    if (name == "td" || name == "th" || name == "caption") e.cell = self;
    stack_.push_back(std::move(e));
    positions_[name].push_back(self);
    if (live) ++depth_;
  }

  // Pops the stack down to and including entry `at`. Formatting elements popped on the way
  // are reopened by the parser at the next text or tag; past a few, they are closed instead.
  void closeTo(std::size_t at, bool keepAt = false) {
    const std::size_t stop = keepAt ? at + 1 : at;
    while (stack_.size() > stop) {
      Entry e = std::move(stack_.back());
      stack_.pop_back();
      auto& places = positions_[e.name];
      if (!places.empty()) places.pop_back();
      if (!e.live) continue;
      --depth_;
      if (stack_.size() != at && (tagFlags(e.name) & kFormatting)) {
        if (reopen_.size() < kMaxReopened)
          reopen_.push_back(e.name);
        else
          out_ += "</" + e.name + ">";
      }
    }
  }

  void reopenFormatting() {
    for (const auto& name : reopen_) push(name, true);
    reopen_.clear();
  }

  std::string& out_;
  std::vector<Entry> stack_;
  std::unordered_map<std::string, std::vector<int>> positions_;
  std::vector<std::string> reopen_;
  std::size_t depth_ = 0;
  std::size_t elements_ = 0;
  bool ended_ = false;
  bool hadText_ = false;
};

// The end of a tag that starts at `from` (just after its name): the index after its '>', or
// npos when the text ends first. Quoted attribute values may hold '>'.
std::size_t tagEnd(std::string_view html, std::size_t from) {
  std::size_t i = from;
  while (i < html.size()) {
    const char c = html[i];
    if (c == '>') return i + 1;
    if ((c == '"' || c == '\'') && i > 0 && (html[i - 1] == '=' || isHtmlSpace(html[i - 1]))) {
      // A quoted value after "name=" (perhaps with spaces around the '=').
      std::size_t back = i;
      while (back > from && isHtmlSpace(html[back - 1])) --back;
      if (back > from && html[back - 1] == '=') {
        const auto close = html.find(c, i + 1);
        if (close == std::string_view::npos) return std::string_view::npos;
        i = close + 1;
        continue;
      }
    }
    ++i;
  }
  return std::string_view::npos;
}

// The tag with the values of its style attributes bounded.
std::string withBoundedStyleAttribute(std::string_view tag) {
  const std::string lowered = asciiLowered(tag);
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = lowered.find("style"); at != std::string::npos;
       at = lowered.find("style", at + 5)) {
    if (at == 0 || !isHtmlSpace(lowered[at - 1])) continue;
    std::size_t i = at + 5;
    while (i < lowered.size() && isHtmlSpace(lowered[i])) ++i;
    if (i >= lowered.size() || lowered[i] != '=') continue;
    ++i;
    while (i < lowered.size() && isHtmlSpace(lowered[i])) ++i;
    if (i >= lowered.size()) break;
    std::size_t begin = i, end;
    if (tag[i] == '"' || tag[i] == '\'') {
      begin = i + 1;
      end = tag.find(tag[i], begin);
      if (end == std::string_view::npos) break;
    } else {
      end = begin;
      while (end < tag.size() && !isHtmlSpace(tag[end]) && tag[end] != '>') ++end;
    }
    out.append(tag.substr(copied, begin - copied));
    appendBoundedStyle(out, tag.substr(begin, end - begin));
    copied = end;
    at = end;
  }
  out.append(tag.substr(copied));
  return out;
}

}  // namespace

std::string PageSource::charsetOf(std::string_view bytes, std::string_view contentType) {
  if (startsWith(bytes, "\xEF\xBB\xBF")) return "utf-8";
  if (startsWith(bytes, "\xFE\xFF")) return "utf-16be";
  if (startsWith(bytes, "\xFF\xFE")) return "utf-16le";
  if (auto fromHeader = canonicalCharset(charsetParameter(contentType)); !fromHeader.empty())
    return fromHeader;
  if (auto fromMeta = metaCharset(bytes); !fromMeta.empty()) return fromMeta;
  return "utf-8";
}

std::string PageSource::toUTF8(std::string_view bytes, const std::string& charset) {
  if (charset == "utf-8") {
    if (startsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // Well-formed UTF-8 is taken as it is.
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (status != U_INVALID_CHAR_FOUND) return std::string(bytes);
  }
  if (startsWith(bytes, "\xFE\xFF") || startsWith(bytes, "\xFF\xFE")) bytes.remove_prefix(2);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open(charset.c_str(), &status),
                                                               ucnv_close);
  if (U_FAILURE(status) || !converter) return std::string(bytes);
  // Bytes that make no character become U+FFFD.
  const UChar replacement = 0xFFFD;
  ucnv_setSubstString(converter.get(), &replacement, 1, &status);
  status = U_ZERO_ERROR;
  icu::UnicodeString text;
  const int32_t capacity = static_cast<int32_t>(bytes.size()) * 2 + 16;
  UChar* buffer = text.getBuffer(capacity);
  const int32_t length = ucnv_toUChars(converter.get(), buffer, capacity, bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &status);
  text.releaseBuffer(U_SUCCESS(status) ? length : 0);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string PageSource::boundedStyleSheet(std::string_view css) {
  std::string out;
  out.reserve(css.size());
  appendBoundedStyle(out, css);
  return out;
}

std::string PageSource::boundedMarkup(std::string_view html) {
  std::string out;
  out.reserve(html.size() + 64);
  DepthModel model(out);
  std::size_t i = 0;
  const std::size_t n = html.size();
  std::string pending;  // text since the last tag, without NUL bytes
  auto flushText = [&] {
    model.text(pending);
    pending.clear();
  };
  while (i < n && !model.ended()) {
    const auto lt = html.find('<', i);
    const std::size_t textEnd = lt == std::string_view::npos ? n : lt;
    for (std::size_t k = i; k < textEnd; ++k)
      if (html[k] != '\0') pending += html[k];
    i = textEnd;
    if (i >= n) break;
    // A comment, a doctype or a processing instruction: copied as it is.
    if (html.compare(i, 4, "<!--") == 0) {
      const auto end = html.find("-->", i + 4);
      const std::size_t stop = end == std::string_view::npos ? n : end + 3;
      flushText();
      out.append(html.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (i + 1 < n && (html[i + 1] == '!' || html[i + 1] == '?')) {
      const auto end = html.find('>', i);
      const std::size_t stop = end == std::string_view::npos ? n : end + 1;
      flushText();
      out.append(html.substr(i, stop - i));
      i = stop;
      continue;
    }
    const bool closing = i + 1 < n && html[i + 1] == '/';
    const std::size_t nameStart = i + (closing ? 2 : 1);
    if (nameStart >= n || !isAsciiAlpha(html[nameStart])) {
      // A '<' that starts no tag is text.
      pending += '<';
      ++i;
      continue;
    }
    std::size_t nameEnd = nameStart;
    while (nameEnd < n && !isHtmlSpace(html[nameEnd]) && html[nameEnd] != '/' &&
           html[nameEnd] != '>' && html[nameEnd] != '\0')
      ++nameEnd;
    const std::string name = asciiLowered(html.substr(nameStart, nameEnd - nameStart));
    const std::size_t end = tagEnd(html, nameEnd);
    if (end == std::string_view::npos) break;  // a tag the text ends inside is dropped
    flushText();
    std::string raw(html.substr(i, end - i));
    raw.erase(std::remove(raw.begin(), raw.end(), '\0'), raw.end());
    if (asciiLowered(raw).find("style") != std::string::npos) raw = withBoundedStyleAttribute(raw);
    i = end;
    if (closing) {
      model.endTag(name, raw);
      continue;
    }
    std::string_view rawText;
    bool rawTextClosed = false;
    if (tagFlags(name) & kRawText) {
      // Everything up to its end tag is its text.
      std::size_t close = i;
      for (;;) {
        close = html.find("</", close);
        if (close == std::string_view::npos || name == "plaintext") break;
        if (asciiLowered(html.substr(close + 2, name.size())) == name &&
            (close + 2 + name.size() >= n || isHtmlSpace(html[close + 2 + name.size()]) ||
             html[close + 2 + name.size()] == '>' || html[close + 2 + name.size()] == '/'))
          break;
        close += 2;
      }
      const std::size_t textStop = close == std::string_view::npos ? n : close;
      rawText = html.substr(i, textStop - i);
      i = textStop;
      if (close != std::string_view::npos) {
        const auto gt = html.find('>', close);
        i = gt == std::string_view::npos ? n : gt + 1;
        rawTextClosed = true;
      }
      std::string clean(rawText);
      clean.erase(std::remove(clean.begin(), clean.end(), '\0'), clean.end());
      model.startTag(name, raw, clean, rawTextClosed);
      continue;
    }
    model.startTag(name, raw, {}, false);
  }
  if (!model.ended()) flushText();
  return out;
}

}  // namespace platform
