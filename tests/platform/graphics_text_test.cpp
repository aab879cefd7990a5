#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/TextLayout.h"
#include "tests/support/SandboxTest.h"

using platform::BitmapContext;
using platform::Color;
using platform::Font;
using platform::ImagePtr;
using platform::LineBreakMode;
using platform::measureText;
using platform::Rect;
using platform::Size;
using platform::TextAlignment;
using platform::TextStyle;

namespace {

const std::string kChinese = "中文测试";  // four ideographs, one em each in Noto Sans CJK
const std::string kSentence = "The quick brown fox jumps over the lazy dog";

// Counts pixels whose red and green/blue differ clearly (red ink) or that are dark (black ink).
struct Ink {
  int red = 0, dark = 0;
};

Ink inkIn(const ImagePtr& image, int x0, int y0, int x1, int y1) {
  Ink ink;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      std::uint32_t p = image->pixels().pixel(x, y);
      int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff;
      if (r > 160 && g < 100) ++ink.red;
      if (r < 100 && g < 100) ++ink.dark;
    }
  return ink;
}

}  // namespace

class GraphicsTextTest : public testsupport::SandboxTest {};

TEST_F(GraphicsTextTest, ChineseMeasuresWithNotoSansCjk) {
  // Ideographs advance one em; a line is the system font's 1.2 em (not Noto's own 1.448 em):
  // 17 * 1.2 = 20.4.
  EXPECT_EQ(measureText(kChinese, Font::system(17)), (Size{68, 21}));
  EXPECT_EQ(measureText(kChinese, Font::boldSystem(17)), (Size{68, 21}));
  EXPECT_EQ(measureText("", Font::system(17)), (Size{0, 0}));
}

TEST_F(GraphicsTextTest, WiderTextIsWiderAndWidthLimitsWrap) {
  Size short_ = measureText("Varsk", Font::system(15));
  Size long_ = measureText("Varsk Box helper", Font::system(15));
  EXPECT_GT(short_.width, 0);
  EXPECT_GT(long_.width, short_.width);
  EXPECT_EQ(long_.height, short_.height);
  EXPECT_GT(measureText("Varsk", Font::boldSystem(15)).width, short_.width);
  EXPECT_GT(measureText("Varsk", Font::system(30)).width, short_.width);

  Size one = measureText(kSentence, Font::system(15));
  Size wrapped = measureText(kSentence, Font::system(15), 100);
  EXPECT_LE(wrapped.width, 100);
  EXPECT_GE(wrapped.height, 3 * one.height - 3);
  EXPECT_EQ(measureText(kSentence, Font::system(15), 100, 2).height, std::ceil(2 * 15 * 1.2));
  // A word longer than the width breaks between characters rather than overflowing.
  EXPECT_LE(measureText("abcdefghijklmnopqrstuvwxyz", Font::system(15), 50).width, 50);
  // Line breaks in the text always count; spacing goes between lines.
  Size two = measureText("a\nb", Font::system(15));
  EXPECT_EQ(measureText("a\nb", Font::system(15), 0, 0, 10).height, two.height + 10);
  EXPECT_EQ(measureText("a\nb", Font::system(15), 0, 1).height, one.height);

  // A single truncating line never wraps and is cut to the width.
  TextStyle single;
  single.font = Font::system(15);
  single.lines = 1;
  EXPECT_EQ(measureText(kSentence, single, 100), (Size{100, one.height}));
  EXPECT_EQ(measureText("ab", single, 100).width, measureText("ab", Font::system(15)).width);
}

// A text drawn in the size it measured looks exactly as drawn in the width it was measured for:
// measuring and drawing agree at every scale, so a label sized to its text never loses a line.
TEST_F(GraphicsTextTest, DrawingInTheMeasuredSizeShowsAllOfIt) {
  for (double scale : {1.0, 2.0, 3.0}) {
    for (const std::string& text : {kSentence, kChinese + "，玩家的好帮手。" + kChinese}) {
      Size size = measureText(text, Font::system(15), 120);
      BitmapContext fitted(Size{150, 100}, scale), roomy(Size{150, 100}, scale);
      fitted.drawText(text, Rect({0, 0}, size), Font::system(15), Color::black());
      roomy.drawText(text, Rect(0, 0, 120, 100), Font::system(15), Color::black());
      EXPECT_TRUE(fitted.makeImage()->pixels().data == roomy.makeImage()->pixels().data)
          << text << " at " << scale;
    }
  }
}

TEST_F(GraphicsTextTest, DrawnTextStaysInItsRectAndLineLimit) {
  BitmapContext c(Size{200, 100}, 2);
  c.fillRect(Rect(0, 0, 200, 100), Color::whiteColor());
  // Many lines' worth of text, limited to one line in a tall rect.
  std::string text = kChinese + kChinese + kChinese + kChinese;
  c.drawText(text, Rect(10, 10, 100, 80), Font::system(17), Color::red(), TextAlignment::Left, 1);
  ImagePtr image = c.makeImage();
  EXPECT_GT(inkIn(image, 20, 20, 220, 70).red, 100) << "the first line is drawn";
  EXPECT_EQ(inkIn(image, 20, 72, 220, 180).red, 0) << "nothing below the one line";
  EXPECT_EQ(inkIn(image, 222, 0, 400, 200).red, 0) << "nothing right of the rect";
  EXPECT_EQ(inkIn(image, 0, 0, 400, 20).red, 0) << "nothing above the rect";

  // Right alignment puts the ink at the right end of the rect.
  BitmapContext r(Size{200, 40}, 1);
  r.drawText("中", Rect(0, 0, 200, 40), Font::system(17), Color::red(), TextAlignment::Right);
  ImagePtr right = r.makeImage();
  std::uint32_t alphaLeft = 0, alphaRight = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) alphaLeft += right->pixels().pixel(x, y) >> 24;
    for (int x = 180; x < 200; ++x) alphaRight += right->pixels().pixel(x, y) >> 24;
  }
  EXPECT_EQ(alphaLeft, 0u);
  EXPECT_GT(alphaRight, 0u);
}

TEST_F(GraphicsTextTest, SpansColourTheirRangeOnly) {
  BitmapContext c(Size{80, 30}, 2);
  c.fillRect(Rect(0, 0, 80, 30), Color::whiteColor());
  TextStyle style;
  style.font = Font::system(20);
  style.color = Color::black();
  // The third character is a surrogate pair (UTF-16 units 2 and 3): unit 4 is the fourth.
  style.spans.push_back({4, 1, Color::red(), std::nullopt});
  c.drawText("中文𠮷测", Rect(0, 0, 80, 30), style);
  ImagePtr image = c.makeImage();
  int from = static_cast<int>(2 * measureText("中文𠮷", style.font).width) + 2;
  int to = static_cast<int>(2 * measureText("中文𠮷测", style.font).width);
  Ink first = inkIn(image, 0, 0, 40, 60), fourth = inkIn(image, from, 0, to, 60);
  EXPECT_GT(first.dark, 20);
  EXPECT_EQ(first.red, 0);
  EXPECT_GT(fourth.red, 20);
  EXPECT_EQ(fourth.dark, 0);
}

// Ideographs are one em wide, so the truncated text is known exactly: drawing it must give the
// same pixels as drawing the expected text plainly.
TEST_F(GraphicsTextTest, TruncationPutsTheEllipsisWhereTheModeSays) {
  const std::string text = "中文测试中文测试中文测试";  // twelve ems
  struct Case {
    LineBreakMode mode;
    int lines;
    std::string shown;
  };
  for (const Case& c : {Case{LineBreakMode::TruncateTail, 1, "中文测试…"},
                        Case{LineBreakMode::TruncateHead, 1, "…中文测试"},
                        Case{LineBreakMode::TruncateTail, 2, "中文测试中\n文测试中…"},
                        Case{LineBreakMode::WordWrap, 2, "中文测试中\n文测试中文"}}) {
    Rect rect(0, 0, 5 * 17, 100);  // five ems wide
    BitmapContext truncated(Size{100, 100}, 2), plain(Size{100, 100}, 2);
    truncated.drawText(text, rect, Font::system(17), Color::black(), TextAlignment::Left, c.lines,
                       c.mode);
    plain.drawText(c.shown, rect, Font::system(17), Color::black(), TextAlignment::Left, 0,
                   LineBreakMode::Clip);
    EXPECT_TRUE(truncated.makeImage()->pixels().data == plain.makeImage()->pixels().data)
        << c.shown;
  }
}
