#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Device.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "tests/support/SandboxTest.h"

using platform::BitmapContext;
using platform::Color;
using platform::Image;
using platform::ImagePtr;
using platform::PixelBuffer;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

constexpr double kPi = std::numbers::pi;

// The colour at a point (in points) of a picture at scale 2, read back through its PNG bytes.
class Png {
 public:
  explicit Png(const BitmapContext& context) {
    image_ = Image::fromData(context.makeImage()->pngData(), context.scale());
  }
  bool valid() const { return image_ && !image_->isEmpty(); }
  std::uint32_t at(double x, double y) const {
    return image_->pixels().pixel(static_cast<int>(x * image_->scale()),
                                  static_cast<int>(y * image_->scale()));
  }

 private:
  ImagePtr image_;
};

std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", v);
  return text;
}

::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected, int tolerance = 2) {
  for (int shift : {24, 16, 8, 0}) {
    int a = (actual >> shift) & 0xff, e = (expected >> shift) & 0xff;
    if (std::abs(a - e) > tolerance)
      return ::testing::AssertionFailure() << hex(actual) << " is not " << hex(expected);
  }
  return ::testing::AssertionSuccess();
}

constexpr std::uint32_t kWhite = 0xffffffff, kRed = 0xffff0000, kGreen = 0xff00ff00,
                        kBlue = 0xff0000ff, kBlack = 0xff000000;

}  // namespace

class GraphicsContextTest : public testsupport::SandboxTest {};

TEST_F(GraphicsContextTest, SizesScalesAndStartingPixels) {
  BitmapContext clear(Size{0.5, 10}, 2);
  EXPECT_EQ(clear.pixelWidth(), 1);
  EXPECT_EQ(clear.pixelHeight(), 20);
  ImagePtr image = clear.makeImage();
  EXPECT_EQ(image->scale(), 2);
  EXPECT_EQ(image->size(), (Size{0.5, 10}));
  EXPECT_EQ(image->pixels().pixel(0, 0), 0u);

  BitmapContext opaque(Size{2, 2}, 1, true);
  EXPECT_EQ(opaque.makeImage()->pixels().pixel(1, 1), kBlack);

  platform::Device::setScreen(320, 568, 3);
  BitmapContext screen(Size{10, 10}, 0);
  EXPECT_EQ(screen.scale(), 3);
  EXPECT_EQ(screen.pixelWidth(), 30);
  platform::Device::setScreen(320, 568, 2);

  BitmapContext empty(Size{0, 5}, 2);
  EXPECT_TRUE(empty.makeImage()->isEmpty());
}

// A small scene at scale 2: every shape lands where it was drawn, in its colour, and nowhere
// else.
TEST_F(GraphicsContextTest, DrawingLandsAtTheExpectedPlacesInThePng) {
  BitmapContext c(Size{60, 40}, 2);
  c.fillRect(Rect(0, 0, 60, 40), Color::whiteColor());
  c.fillRect(Rect(0, 0, 10, 10), Color::red());

  c.save();
  c.clipToRoundedRect(Rect(10, 0, 20, 20), 10);  // a circle
  c.fillRect(Rect(0, 0, 60, 40), Color::blue());
  c.restore();

  c.save();
  c.translate(40, 20);
  c.fillRect(Rect(0, 0, 5, 5), Color::green());
  c.restore();

  c.strokeRect(Rect(2, 25, 10, 10), Color::black(), 2);  // covers 1...3 and 11...13

  c.setAlpha(0.5);
  c.fillRect(Rect(50, 0, 10, 10), Color::black());
  c.setAlpha(1);

  Png png(c);
  ASSERT_TRUE(png.valid());
  EXPECT_TRUE(near(png.at(5, 5), kRed));
  EXPECT_TRUE(near(png.at(12, 1), kWhite));
  EXPECT_TRUE(near(png.at(20, 10), kBlue));
  EXPECT_TRUE(near(png.at(10.5, 0.5), kWhite)) << "the rounded clip cuts the corner";
  EXPECT_TRUE(near(png.at(29.5, 19.5), kWhite));
  EXPECT_TRUE(near(png.at(42, 22), kGreen));
  EXPECT_TRUE(near(png.at(39, 22), kWhite));
  EXPECT_TRUE(near(png.at(46, 22), kWhite));
  EXPECT_TRUE(near(png.at(2, 30), kBlack));
  EXPECT_TRUE(near(png.at(7, 30), kWhite));
  EXPECT_TRUE(near(png.at(12, 30), kBlack));
  EXPECT_TRUE(near(png.at(55, 5), 0xff808080));
  EXPECT_TRUE(near(png.at(55, 15), kWhite));
}

TEST_F(GraphicsContextTest, ArcsTurnClockwiseAsSeenOnScreen) {
  for (bool clockwise : {true, false}) {
    BitmapContext c(Size{20, 20}, 2);
    c.beginPath();
    c.moveTo(Point{10, 10});
    c.addArc(Point{10, 10}, 8, 0, kPi / 2, clockwise);
    c.closePath();
    c.fillPath(Color::red());
    Png png(c);
    // From three o'clock to six o'clock clockwise is the lower right quarter; the other way
    // round it is the other three.
    EXPECT_EQ(near(png.at(14, 14), kRed), clockwise) << clockwise;
    EXPECT_EQ(near(png.at(14, 6), kRed), !clockwise) << clockwise;
    EXPECT_EQ(near(png.at(6, 6), kRed), !clockwise) << clockwise;
  }
}

TEST_F(GraphicsContextTest, ImagesScaleIntoTheirRectAndTintThroughTheirAlpha) {
  PixelBuffer b = PixelBuffer::make(2, 1);
  b.setPixel(0, 0, 0xff0000ff);  // opaque blue
  b.setPixel(1, 0, 0x00000000);  // transparent
  ImagePtr picture = Image::fromPixels(b, 1);

  BitmapContext c(Size{40, 20}, 2);
  c.fillRect(Rect(0, 0, 40, 20), Color::whiteColor());
  c.drawImage(*picture, Rect(0, 0, 20, 10));
  c.drawImage(*picture, Rect(0, 10, 20, 10), Color::green());
  c.setAlpha(0.5);
  c.drawImage(*picture, Rect(20, 0, 20, 10));
  Png png(c);
  EXPECT_TRUE(near(png.at(2, 5), kBlue));
  EXPECT_TRUE(near(png.at(18, 5), kWhite));
  EXPECT_TRUE(near(png.at(2, 15), kGreen));
  EXPECT_TRUE(near(png.at(18, 15), kWhite));
  EXPECT_TRUE(near(png.at(22, 5), 0xff8080ff));
  EXPECT_TRUE(near(png.at(38, 5), kWhite));
}

// A stretchable picture (a phone's left cap and top cap) keeps its caps and stretches only the
// point after them; a cap of 0 scales that direction whole, and caps wider than the rect shrink
// in proportion.
TEST_F(GraphicsContextTest, StretchablePicturesKeepTheirCapsAndStretchTheirMiddle) {
  // 9 x 9 points at scale 1: a red band 4 wide on the left, a green middle column, blue on the
  // right; the top 4 rows black over all of it.
  PixelBuffer b = PixelBuffer::make(9, 9);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      b.setPixel(x, y, y < 4 ? kBlack : x < 4 ? kRed : x == 4 ? kGreen : kBlue);
  ImagePtr picture = Image::fromPixels(b, 1);
  ImagePtr stretchable = picture->stretchableImage(4, 4);
  ASSERT_TRUE(stretchable->capInsets());
  EXPECT_EQ(*stretchable->capInsets(), (platform::EdgeInsets{4, 4, 4, 4}));
  EXPECT_EQ(stretchable->size(), picture->size());
  EXPECT_EQ(stretchable->name(), picture->name());

  BitmapContext c(Size{60, 60}, 2);
  c.drawImage(*stretchable, Rect(0, 0, 60, 40));
  c.drawImage(*picture->stretchableImage(4, 0), Rect(0, 40, 60, 18));
  Png png(c);
  // The caps keep their 4 points: black only at the top, red only at the left, blue at the right.
  EXPECT_TRUE(near(png.at(2, 2), kBlack));
  EXPECT_TRUE(near(png.at(2, 6), kRed));
  EXPECT_TRUE(near(png.at(6, 20), kGreen));
  EXPECT_TRUE(near(png.at(30, 20), kGreen));
  EXPECT_TRUE(near(png.at(54, 20), kGreen));
  EXPECT_TRUE(near(png.at(58, 20), kBlue));
  EXPECT_TRUE(near(png.at(30, 38), kGreen)) << "the bottom cap is 4 points: rows 36 to 40";
  // No top cap: the whole height scales, black over the top 4/9 of the 18 points.
  EXPECT_TRUE(near(png.at(30, 41), kBlack));
  EXPECT_TRUE(near(png.at(30, 50), kGreen));
  EXPECT_TRUE(near(png.at(2, 50), kRed));

  // Into 6 x 6 points the 4 + 4 caps shrink to 3 + 3: red then blue, no middle.
  BitmapContext small(Size{6, 6}, 2);
  small.drawImage(*picture->stretchableImage(4, 0), Rect(0, 0, 6, 6));
  Png tiny(small);
  EXPECT_TRUE(near(tiny.at(1, 5), kRed));
  EXPECT_TRUE(near(tiny.at(5, 5), kBlue));
  // Caps that leave no middle point make no caps: the picture scales whole.
  EXPECT_EQ(*picture->stretchableImage(9, 8)->capInsets(), (platform::EdgeInsets{8, 0, 0, 0}));
}

// Caps are points, whatever the picture's scale: a 9 x 9 point picture of nine colour blocks
// (caps of 4, a middle of 1) stretches alike from @1x, @2x and @3x pixels, each block where
// its caps put it.
TEST_F(GraphicsContextTest, StretchableCapsKeepTheirPointsAtEveryPictureScale) {
  const std::uint32_t blocks[3][3] = {{kRed, kGreen, kBlue},
                                      {0xffffff00, 0xff00ffff, 0xffff00ff},
                                      {0xff800000, 0xff008000, 0xff000080}};
  auto band = [](int point) { return point < 4 ? 0 : point == 4 ? 1 : 2; };
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE("@" + std::to_string(scale) + "x");
    PixelBuffer b = PixelBuffer::make(9 * scale, 9 * scale);
    for (int y = 0; y < 9 * scale; ++y)
      for (int x = 0; x < 9 * scale; ++x)
        b.setPixel(x, y, blocks[band(y / scale)][band(x / scale)]);
    ImagePtr stretchable = Image::fromPixels(b, scale)->stretchableImage(4, 4);

    BitmapContext c(Size{60, 40}, 2);
    c.drawImage(*stretchable, Rect(0, 0, 60, 40));
    Png png(c);
    // Caps over [0, 4) and [56, 60) across, [0, 4) and [36, 40) down; the middle between.
    const double xs[] = {2, 30, 58}, ys[] = {2, 20, 38};
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
        EXPECT_TRUE(near(png.at(xs[col], ys[row]), blocks[row][col]))
            << "block " << row << "," << col;
    // The caps end where the middle starts, not a point either way.
    EXPECT_TRUE(near(png.at(3.5, 20), blocks[1][0]));
    EXPECT_TRUE(near(png.at(4.5, 20), blocks[1][1]));
    EXPECT_TRUE(near(png.at(55.5, 20), blocks[1][1]));
    EXPECT_TRUE(near(png.at(56.5, 20), blocks[1][2]));
    EXPECT_TRUE(near(png.at(30, 35.5), blocks[1][1]));
    EXPECT_TRUE(near(png.at(30, 36.5), blocks[2][1]));

    // Into 6 x 6 points the caps shrink to 3 and meet: the four corner blocks only.
    BitmapContext small(Size{6, 6}, 2);
    small.drawImage(*stretchable, Rect(0, 0, 6, 6));
    Png tiny(small);
    EXPECT_TRUE(near(tiny.at(1, 1), blocks[0][0]));
    EXPECT_TRUE(near(tiny.at(5, 1), blocks[0][2]));
    EXPECT_TRUE(near(tiny.at(1, 5), blocks[2][0]));
    EXPECT_TRUE(near(tiny.at(5, 5), blocks[2][2]));
  }
}

TEST_F(GraphicsContextTest, MaskAndTransparencyLayer) {
  // Left half white (lets through), right half black (holds back).
  PixelBuffer m = PixelBuffer::make(2, 1);
  m.setPixel(0, 0, kWhite);
  m.setPixel(1, 0, kBlack);
  ImagePtr mask = Image::fromPixels(m);

  BitmapContext c(Size{40, 40}, 2);
  c.fillRect(Rect(0, 0, 40, 40), Color::whiteColor());
  c.save();
  c.clipToMask(*mask, Rect(0, 0, 20, 20));
  c.fillRect(Rect(0, 0, 40, 40), Color::red());
  c.restore();

  // Two overlapping opaque squares at half alpha: as a layer their overlap is no darker.
  c.setAlpha(0.5);
  c.beginTransparencyLayer();
  c.fillRect(Rect(0, 20, 12, 12), Color::black());
  c.fillRect(Rect(6, 20, 12, 12), Color::black());
  c.endTransparencyLayer();
  c.fillRect(Rect(22, 20, 12, 12), Color::black());
  c.fillRect(Rect(28, 20, 12, 12), Color::black());

  Png png(c);
  EXPECT_TRUE(near(png.at(3, 10), kRed));
  EXPECT_TRUE(near(png.at(17, 10), kWhite));
  EXPECT_TRUE(near(png.at(30, 10), kWhite)) << "nothing shows outside the mask's rect";
  EXPECT_TRUE(near(png.at(3, 25), 0xff808080));
  EXPECT_TRUE(near(png.at(9, 25), 0xff808080));
  EXPECT_TRUE(near(png.at(25, 25), 0xff808080));
  EXPECT_TRUE(near(png.at(31, 25), 0xff404040));
}

TEST_F(GraphicsContextTest, RestoreBringsBackClipAlphaAndTransform) {
  BitmapContext c(Size{20, 20}, 1);
  c.fillRect(Rect(0, 0, 20, 20), Color::whiteColor());
  c.save();
  c.clipToRect(Rect(0, 0, 5, 5));
  c.setAlpha(0.2);
  c.concat(1, 0, 0, 1, 10, 10);
  c.restore();
  EXPECT_EQ(c.alpha(), 1);
  c.fillRect(Rect(8, 8, 4, 4), Color::red());
  c.restore();  // unbalanced: ignored
  Png png(c);
  EXPECT_TRUE(near(png.at(9, 9), kRed));
  EXPECT_TRUE(near(png.at(19, 19), kWhite));
}
