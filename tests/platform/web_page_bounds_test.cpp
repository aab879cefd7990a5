#include <gumbo.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/graphics/BitmapContext.h"
#include "platform/web/PageResources.h"
#include "platform/web/PageSource.h"

namespace pagebounds {
namespace {

using platform::PageResources;
using platform::PageSource;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

std::string repeated(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The tree the HTML engine's parser builds: how deep its elements go (html is 1) and its text.
// A template's content is left out, as the engine leaves it out.
struct Tree {
  std::size_t depth = 0;
  std::string text;
  std::size_t lastTextDepth = 0;  // of the element holding the last text
};

Tree parsed(const std::string& html) {
  std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output(
      gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size()),
      [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
  Tree tree;
  std::vector<std::pair<const GumboNode*, std::size_t>> todo{{output->root, 1}};
  while (!todo.empty()) {
    const auto [node, depth] = todo.back();
    todo.pop_back();
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
      tree.text += node->v.text.text;
      tree.lastTextDepth = depth - 1;
      continue;
    }
    if (node->type != GUMBO_NODE_ELEMENT) continue;
    tree.depth = std::max(tree.depth, depth);
    const GumboVector& children = node->v.element.children;
    for (unsigned i = children.length; i > 0; --i)
      todo.emplace_back(static_cast<const GumboNode*>(children.data[i - 1]), depth + 1);
  }
  return tree;
}

Tree bounded(const std::string& html) { return parsed(PageSource::boundedMarkup(html)); }

TEST(PageSourceBoundsTest, ThePageEndsAtTheElementCapWhateverElementReachesIt) {
  for (const char* element : {"<b></b>", "<br>", "<style></style>"}) {
    SCOPED_TRACE(element);
    // The paragraph is the last element the cap lets in, then the first it keeps out.
    for (const std::size_t before : {PageSource::kMaxElements - 1, PageSource::kMaxElements}) {
      const std::string text = bounded(repeated(element, before) + "<p>after</p>").text;
      if (before < PageSource::kMaxElements)
        EXPECT_THAT(text, HasSubstr("after"));
      else
        EXPECT_THAT(text, Not(HasSubstr("after")));
    }
  }
}

TEST(PageSourceBoundsTest, NoFormOfNestingTakesTheTreePastTheDepthCap) {
  struct Form {
    const char* name;
    std::string open;    // one unit of nesting
    std::size_t levels;  // that one unit adds
    std::string inside;  // what the deepest unit holds
    std::string before = "";
  };
  const Form forms[] = {
      {"blocks", "<div>", 1, ""},
      {"blocks in html and body written out", "<div>", 1, "", "<html><body>"},
      {"inline elements", "<span>", 1, ""},
      {"list items", "<ul><li>", 2, ""},
      {"table cells", "<table><tr><td>", 4, ""},
      {"cells whose row and row group the parser adds", "<table><td>", 4, ""},
      {"a line break at the bottom", "<div>", 1, "<br>"},
      {"a picture at the bottom", "<div>", 1, "<img>"},
      {"a text field at the bottom", "<div>", 1, "<textarea>t</textarea>"},
      {"a style sheet at the bottom", "<div>", 1, "<style>p{}</style>"},
      {"a cell at the bottom", "<div>", 1, "<table><td>"},
      {"a row at the bottom", "<div>", 1, "<table><tr>"},
      {"formatting the parser reopens in a paragraph at the bottom", "<div>", 1,
       "<p><b><i><u><s><em><strong><small><big>x</p><p>"},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    // The units that reach the cap with html and body around them, a few either side, and
    // far past it.
    const std::size_t atCap = (PageSource::kMaxDepth - 2) / form.levels;
    for (const std::size_t units : {atCap - 3, atCap - 2, atCap - 1, atCap, atCap + 1, atCap + 2,
                                    std::size_t{20000} / form.levels}) {
      SCOPED_TRACE(units);
      const Tree tree = bounded(form.before + repeated(form.open, units) + form.inside + "deep");
      EXPECT_LE(tree.depth, PageSource::kMaxDepth);
      EXPECT_THAT(tree.text, HasSubstr("deep"));
    }
  }
  // Formatting elements a misnested end tag leaves open, which the parser reopens under the
  // next text however deep that stands.
  for (const std::size_t units :
       {PageSource::kMaxDepth - 7, PageSource::kMaxDepth + 88, std::size_t{3000}}) {
    SCOPED_TRACE(units);
    std::string page;
    for (std::size_t i = 0; i < units; ++i)
      page += "<div><b class=c" + std::to_string(i) + ">x</div><div>";
    const Tree tree = bounded(page + "deep");
    EXPECT_LE(tree.depth, PageSource::kMaxDepth);
    EXPECT_THAT(tree.text, EndsWith("deep"));
  }
  // Under the cap nothing changes.
  const std::string nested = repeated("<div>", PageSource::kMaxDepth - 8) + "<br>deep";
  EXPECT_EQ(PageSource::boundedMarkup(nested), nested);
  EXPECT_EQ(parsed(nested).depth, PageSource::kMaxDepth - 5);
}

// Markup the parser closes otherwise than it is written, repeated: however often, the page's
// tree stays under the cap.
TEST(PageSourceBoundsTest, MisnestedMarkupRepeatedStaysUnderTheDepthCap) {
  const char* patterns[] = {
      // The parts of a table that was closed
      "<table></table><div><div><div><div><div><caption>",
      // A row straight in a table, which the parser puts in a row group
      "</tr><th><ol><ol><table><tr>",
      // A table in a table's body, which closes it
      "<applet><table></table><dt><div><applet><caption><table>",
      // A template closed with elements open inside it
      "</template><ol><marquee><center><h2><pre><dt><td><template><table>",
      // Framesets, which nest in one another
      "<frameset>",
  };
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    const std::string page = repeated(pattern, 2000);
    const Tree tree = bounded(page);
    EXPECT_LE(tree.depth, PageSource::kMaxDepth);
  }
}

// A long page that never nests deep keeps its shape, however its elements are closed.
TEST(PageSourceBoundsTest, ALongShallowPageKeepsItsShape) {
  const char* siblings[] = {
      "<object></object>",    "<marquee></marquee>",
      "<applet></applet>",    "<table></table>",
      "<h2><span>t</h1>",     "<template></template>",
      "<svg></svg>",          "<math></math>",
      "<select></select>",    "<table><caption></caption></table>",
      "<p><b>t</p><p>t</b>",  "<ul><li>t</ul>",
      "<dl><dt>t<dd>t</dl>",  "<a href=x>t</a>",
      "<table><td>t</table>",
  };
  for (const char* sibling : siblings) {
    SCOPED_TRACE(sibling);
    const std::string page =
        repeated(sibling, 2 * PageSource::kMaxDepth) + "<div><div><p>end</p></div></div>";
    const Tree tree = bounded(page);
    EXPECT_EQ(tree.lastTextDepth, parsed(page).lastTextDepth);
    EXPECT_THAT(tree.text, EndsWith("end"));
  }
}

TEST(PageSourceBoundsTest, LengthsPastTheCapAreReadAtTheCapInEveryPlaceAPageWritesThem) {
  struct Case {
    const char* written;
    const char* read;
  };
  const Case cases[] = {
      {"33554431px", "33554431px"},
      {"33554432px", "33554431px"},
      {"33554431.5px", "33554431px"},
      {"99999999999px", "33554431px"},
      {"-99999999999px", "-33554431px"},
      {"99999999999%", "33554431%"},
      {"1e9px", "33554431px"},
      {"3.3554431E7px", "33554431px"},
      {"3.3554432e7px", "33554431px"},
      {"-1e99em", "-33554431em"},
      // The engine reads the exponent form as its mantissa, so that is written out too.
      {"1.5e2px", "150px"},
      // Digits in names and addresses are no lengths.
      {"url(/img/20230101123456.jpg)", "url(/img/20230101123456.jpg)"},
      {"url( 1e9.png )", "url( 1e9.png )"},
      {"url('/99999999999.png')", "url('/99999999999.png')"},
      {"#a99999999999", "#a99999999999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string written = c.written, read = c.read;
    EXPECT_EQ(PageSource::boundedStyleSheet("p{margin:" + written + "}"), "p{margin:" + read + "}");
    struct Place {
      const char* before;
      const char* after;
    };
    const Place places[] = {
        {"<style>p{margin:", "}</style>"},
        {"<p style=\"margin:", "\">x</p>"},
        {"<p id=a STYLE = 'margin:", "'>x</p>"},
        {"<p style=margin:", ">x</p>"},
    };
    for (const auto& place : places) {
      if (written.find_first_of(" '") != std::string::npos && place.after[0] == '>') continue;
      EXPECT_EQ(PageSource::boundedMarkup(place.before + written + place.after),
                place.before + read + place.after);
    }
  }
}

// Text in a charset, as ICU writes it.
std::string encoded(const std::string& utf8, const char* charset) {
  UErrorCode status = U_ZERO_ERROR;
  std::string out(utf8.size() * 4 + 16, '\0');
  const int32_t length =
      ucnv_convert(charset, "utf-8", out.data(), static_cast<int32_t>(out.size()), utf8.data(),
                   static_cast<int32_t>(utf8.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// A byte order mark names the charset before the header and the page do, and is no part of
// the page's text.
TEST(PageSourceCharsetTest, AByteOrderMarkOutranksTheHeaderAndNeverShowsInTheText) {
  const std::string page = "<p>积分商城：绝世名将榜</p>";
  const std::string utf8 = "\xEF\xBB\xBF", le = "\xFF\xFE", be = "\xFE\xFF";
  struct Case {
    const char* name;
    std::string bytes;
    const char* contentType;
    std::string text;
  };
  const Case cases[] = {
      {"UTF-8 against a GBK header", utf8 + page, "text/html; charset=gbk", page},
      {"UTF-8 against a Big5 meta", utf8 + "<meta charset=big5>" + page, "text/html",
       "<meta charset=big5>" + page},
      {"UTF-16 LE against a GBK header", le + encoded(page, "utf-16le"), "text/html;charset=GBK",
       page},
      {"UTF-16 BE against a UTF-8 header", be + encoded(page, "utf-16be"),
       "text/html; charset=utf-8", page},
      {"UTF-16 LE against a UTF-16 BE header", le + encoded(page, "utf-16le"),
       "text/html; charset=utf-16be", page},
      {"UTF-8 with a byte that makes no character", utf8 + "<p>\xFF</p>", "text/html; charset=gbk",
       "<p>\xEF\xBF\xBD</p>"},
      {"the mark alone", utf8, "text/html; charset=gbk", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PageSource::toUTF8(c.bytes, PageSource::charsetOf(c.bytes, c.contentType)), c.text);
  }
}

// A solid picture of the size in pixels, as PNG bytes.
std::string png(int width, int height) {
  platform::BitmapContext context({static_cast<double>(width), static_cast<double>(height)}, 1,
                                  true);
  context.fillRect(platform::Rect(0, 0, width, height), platform::Color::rgb(200, 40, 40));
  return context.makeImage()->pngData();
}

class PageResourcesTest : public ::testing::Test {
 protected:
  // A picture whose pixels take an eighth of the limit.
  static const std::string& eighth() {
    static const std::string bytes = png(1024, 1024);
    return bytes;
  }
  static constexpr std::size_t kEighth = 1024 * 1024 * 4;
  static_assert(kEighth * 8 == PageResources::kPixelByteLimit);

  // The picture as drawn now, held by the cache alone.
  std::weak_ptr<platform::Image> drawn(const std::string& url) {
    return resources.picture(url).value_or(nullptr);
  }

  PageResources resources;
};

// Drawing a picture keeps it: while newer pictures come past the limit, the one on screen is
// never decoded again, the least recently drawn go, and the pixels held fill the limit and
// stay within it.
TEST_F(PageResourcesTest, APictureOnScreenStaysDecodedWhileNewerOnesComeAndGo) {
  resources.storePicture("shown.png", eighth());
  std::weak_ptr<platform::Image> shown = drawn("shown.png");
  std::vector<std::weak_ptr<platform::Image>> others;
  int decodedAgain = 0;
  for (int frame = 0; frame < 24; ++frame) {
    SCOPED_TRACE(frame);
    const std::string url = "other" + std::to_string(frame) + ".png";
    resources.storePicture(url, eighth());
    others.push_back(drawn(url));
    if (auto now = resources.picture("shown.png").value_or(nullptr); now != shown.lock()) {
      ++decodedAgain;
      shown = now;
    }
    std::size_t held = shown.expired() ? 0 : kEighth;
    for (std::size_t i = 0; i < others.size(); ++i) {
      const bool newest = i + 7 >= others.size();
      EXPECT_EQ(!others[i].expired(), newest) << "picture " << i;
      if (!others[i].expired()) held += kEighth;
    }
    EXPECT_EQ(held, std::min<std::size_t>(others.size() + 1, 8) * kEighth);
  }
  EXPECT_EQ(decodedAgain, 0);
}

TEST_F(PageResourcesTest, PixelsPastTheLimitLetTheLeastRecentlyDrawnGo) {
  std::vector<std::weak_ptr<platform::Image>> pictures;
  for (int i = 0; i < 8; ++i) {
    resources.storePicture(std::to_string(i), eighth());
    pictures.push_back(drawn(std::to_string(i)));
  }
  drawn("0");
  for (const auto& p : pictures) EXPECT_FALSE(p.expired()) << "at the limit";
  // One pixel past it.
  resources.storePicture("dot", png(1, 1));
  EXPECT_TRUE(pictures[1].expired());
  for (int i : {0, 2, 3, 4, 5, 6, 7}) EXPECT_FALSE(pictures[static_cast<std::size_t>(i)].expired());
  EXPECT_EQ(resources.pictureSize("1"), platform::Size(1024, 1024)) << "its bytes stay";

  // A picture past the whole limit stays while it is the newest.
  resources.storePicture("huge", png(1024, 2049 * 4));
  auto huge = drawn("huge");
  EXPECT_FALSE(huge.expired());
  for (const auto& p : pictures) EXPECT_TRUE(p.expired());
  resources.storePicture("next", eighth());
  EXPECT_TRUE(huge.expired());
}

TEST_F(PageResourcesTest, FetchedBytesPastTheLimitLetTheOldestGoWithItsPixels) {
  // Pictures and a style sheet together at the limit; the oldest picture drawn last.
  resources.storePicture("first.png", eighth());
  resources.storeStyleSheet(
      "first.css", std::string(PageResources::kFetchedByteLimit - 8 * eighth().size(), '*'));
  std::vector<std::weak_ptr<platform::Image>> pictures;
  for (int i = 0; i < 7; ++i) {
    resources.storePicture(std::to_string(i), eighth());
    pictures.push_back(drawn(std::to_string(i)));
  }
  drawn("first.png");
  EXPECT_TRUE(resources.pictureSize("first.png")) << "at the limit";
  // One byte past it.
  resources.storeStyleSheet("next.css", "*");
  EXPECT_FALSE(resources.pictureSize("first.png"));
  EXPECT_FALSE(resources.picture("first.png"));
  EXPECT_TRUE(resources.styleSheet("first.css"));
  EXPECT_EQ(resources.styleSheet("next.css"), "*");
  // The picture that went gave its pixels back: eight pictures fill them again.
  resources.storePicture("last", eighth());
  pictures.push_back(drawn("last"));
  for (const auto& p : pictures) EXPECT_FALSE(p.expired());
}

}  // namespace
}  // namespace pagebounds
