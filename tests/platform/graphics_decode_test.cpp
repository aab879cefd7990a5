// Pictures decoded at the size they are drawn: every form of PNG and JPEG averaged into the
// asked size while decoding, pictures decoded on use drawn from pixels of the drawn size, and
// the one budget those pixels count against.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PictureBudget.h"
#include "tests/platform/graphics_pictures.h"
#include "tests/support/SandboxTest.h"

using graphicstest::expectNear;
using graphicstest::Rgba;
using platform::BitmapContext;
using platform::Image;
using platform::ImageCodec;
using platform::ImagePtr;
using platform::PictureBudget;
using platform::PixelBuffer;
using platform::Rect;
using platform::Size;

namespace {

// The mean of premultiplied words, channel by channel, rounded.
std::uint32_t mean(const std::vector<std::uint32_t>& words) {
  std::uint32_t out = 0;
  for (int shift : {24, 16, 8, 0}) {
    unsigned sum = 0;
    for (auto w : words) sum += (w >> shift) & 0xff;
    out |= ((sum + static_cast<unsigned>(words.size()) / 2) / static_cast<unsigned>(words.size()))
           << shift;
  }
  return out;
}

class GraphicsDecodeTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    budget().clear();
    budget().setLimit(PictureBudget::kDefaultLimit);
  }
  void TearDown() override {
    budget().clear();
    budget().setLimit(PictureBudget::kDefaultLimit);
    SandboxTest::TearDown();
  }
  static PictureBudget& budget() { return *PictureBudget::shared(); }
};

// A picture of four flat quadrants in every colour type and depth of PNG, and in the JPEG colour
// spaces: decoded to 2 x 2 each quadrant is its colour, to 1 x 1 their mean, and at its own size
// (or asked larger) it is whole, as the plain decode gives it.
TEST_F(GraphicsDecodeTest, EveryFormAveragesIntoTheAskedSizeAndNeverGrows) {
  constexpr int kSide = 64;  // JPEG blocks and chroma samples stay inside a quadrant
  struct Case {
    const char* name;
    std::string bytes;
    Rgba tl, tr, bl, br;
    int tolerance;
  };
  auto png = [](int type, int depth, Rgba tl, Rgba tr, Rgba bl, Rgba br, bool interlaced = false) {
    return graphicstest::pngOf(kSide, kSide, type, depth,
                               graphicstest::quadrants(kSide, kSide, tl, tr, bl, br), interlaced);
  };
  auto jpeg = [](J_COLOR_SPACE space, Rgba tl, Rgba tr, Rgba bl, Rgba br) {
    return graphicstest::jpegOf(kSide, kSide, space,
                                graphicstest::quadrants(kSide, kSide, tl, tr, bl, br), 100);
  };
  const Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255}, grey4{0x55, 0x55, 0x55, 255},
      greyA{0x80, 0x80, 0x80, 0x40}, red{200, 30, 40, 255}, green{20, 180, 60, 255},
      blue{10, 40, 220, 255}, yellow{230, 220, 20, 255}, clear{0, 0, 0, 0},
      halfRed{200, 30, 40, 128}, quarterBlue{10, 40, 220, 64}, grey{0x99, 0x99, 0x99, 255},
      dark{0x22, 0x22, 0x22, 255}, light{0xdd, 0xdd, 0xdd, 255};
  const Case cases[] = {
      {"grey, 1 bit", png(PNG_COLOR_TYPE_GRAY, 1, black, white, white, black), black, white, white,
       black, 0},
      {"grey, 4 bits", png(PNG_COLOR_TYPE_GRAY, 4, grey4, white, black, grey4), grey4, white, black,
       grey4, 0},
      {"grey, 8 bits", png(PNG_COLOR_TYPE_GRAY, 8, grey, dark, light, white), grey, dark, light,
       white, 0},
      {"grey, 16 bits", png(PNG_COLOR_TYPE_GRAY, 16, grey, dark, light, white), grey, dark, light,
       white, 0},
      {"grey and alpha", png(PNG_COLOR_TYPE_GRAY_ALPHA, 8, greyA, white, clear, grey), greyA, white,
       clear, grey, 0},
      {"palette with alpha", png(PNG_COLOR_TYPE_PALETTE, 8, red, halfRed, clear, blue), red,
       halfRed, clear, blue, 0},
      {"palette, 2 bits", png(PNG_COLOR_TYPE_PALETTE, 2, red, green, blue, yellow), red, green,
       blue, yellow, 0},
      {"colour, 8 bits", png(PNG_COLOR_TYPE_RGB, 8, red, green, blue, yellow), red, green, blue,
       yellow, 0},
      {"colour, 16 bits", png(PNG_COLOR_TYPE_RGB, 16, red, green, blue, yellow), red, green, blue,
       yellow, 0},
      {"colour and alpha, 8 bits", png(PNG_COLOR_TYPE_RGBA, 8, halfRed, quarterBlue, clear, green),
       halfRed, quarterBlue, clear, green, 0},
      {"colour and alpha, 16 bits",
       png(PNG_COLOR_TYPE_RGBA, 16, halfRed, quarterBlue, clear, green), halfRed, quarterBlue,
       clear, green, 0},
      {"interlaced", png(PNG_COLOR_TYPE_RGBA, 8, halfRed, red, blue, clear, true), halfRed, red,
       blue, clear, 0},
      {"JPEG colour", jpeg(JCS_RGB, red, green, blue, yellow), red, green, blue, yellow, 6},
      {"JPEG grey", jpeg(JCS_GRAYSCALE, grey, dark, light, white), grey, dark, light, white, 3},
      {"JPEG CMYK", jpeg(JCS_CMYK, red, green, blue, yellow), red, green, blue, yellow, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    const std::vector<std::uint32_t> colours = {
        graphicstest::premultiplied(c.tl), graphicstest::premultiplied(c.tr),
        graphicstest::premultiplied(c.bl), graphicstest::premultiplied(c.br)};

    auto four = ImageCodec::decodeToSize(c.bytes, 2, 2);
    ASSERT_TRUE(four);
    ASSERT_EQ(four->width, 2);
    ASSERT_EQ(four->height, 2);
    expectNear(four->pixel(0, 0), colours[0], c.tolerance);
    expectNear(four->pixel(1, 0), colours[1], c.tolerance);
    expectNear(four->pixel(0, 1), colours[2], c.tolerance);
    expectNear(four->pixel(1, 1), colours[3], c.tolerance);

    auto one = ImageCodec::decodeToSize(c.bytes, 1, 1);
    ASSERT_TRUE(one);
    ASSERT_EQ(one->width * one->height, 1);
    expectNear(one->pixel(0, 0), mean(colours), c.tolerance);

    // At the picture's own size, one past it and one short of it.
    auto whole =
        c.bytes[0] == '\x89' ? ImageCodec::decodePng(c.bytes) : ImageCodec::decodeJpeg(c.bytes);
    ASSERT_TRUE(whole);
    for (int side : {kSide, kSide + 1, kSide - 1}) {
      auto decoded = ImageCodec::decodeToSize(c.bytes, side, side);
      ASSERT_TRUE(decoded) << side;
      const int expected = std::min(side, kSide);
      EXPECT_EQ(decoded->width, expected) << side;
      EXPECT_EQ(decoded->height, expected) << side;
      if (expected == kSide) {
        EXPECT_EQ(decoded->data, whole->data) << side;
      }
      expectNear(decoded->pixel(expected - 1, 0), colours[1], c.tolerance);
      expectNear(decoded->pixel(0, expected - 1), colours[2], c.tolerance);
    }
    // Each side on its own: a strip keeps the full height.
    auto strip = ImageCodec::decodeToSize(c.bytes, 2, kSide + 10);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->width, 2);
    EXPECT_EQ(strip->height, kSide);
  }
}

TEST_F(GraphicsDecodeTest, BytesThatDoNotDecodeAreRefusedAtAnySize) {
  const std::string png = graphicstest::pngOf(16, 16, PNG_COLOR_TYPE_RGB, 8, [](int x, int y) {
    return Rgba{uint8_t(x * 16), uint8_t(y * 16), 0, 255};
  });
  const std::string jpeg = graphicstest::jpegOf(16, 16, JCS_RGB, [](int x, int) {
    return Rgba{uint8_t(x * 16), 0, 0, 255};
  });
  for (const std::string& bytes :
       {std::string(), std::string("GIF89a...."), png.substr(0, png.size() - 20),
        png.substr(0, png.size() / 2), jpeg.substr(0, 40), std::string("\x89PNG\r\n\x1a\n junk")}) {
    for (int side : {1, 8, 16}) {
      EXPECT_FALSE(ImageCodec::decodeToSize(bytes, side, side)) << bytes.size() << " " << side;
    }
  }
}

// A picture decoded on use keeps its size in points; drawn, it is decoded at the size it takes
// on the bitmap, whatever the transform, never larger than its own; drawn again at that size it
// is not decoded again.
TEST_F(GraphicsDecodeTest, APictureDecodedOnUseIsDrawnFromPixelsOfTheDrawnSize) {
  const Rgba red{200, 30, 40, 255}, green{20, 180, 60, 255}, blue{10, 40, 220, 255},
      yellow{230, 220, 20, 255};
  const std::string png =
      graphicstest::pngOf(1200, 800, PNG_COLOR_TYPE_RGB, 8,
                          graphicstest::quadrants(1200, 800, red, green, blue, yellow));
  const std::string jpeg = graphicstest::jpegOf(
      1200, 800, JCS_RGB, graphicstest::quadrants(1200, 800, red, green, blue, yellow));
  for (const std::string* bytes : {&png, &jpeg}) {
    SCOPED_TRACE(bytes == &png ? "PNG" : "JPEG");
    budget().clear();
    ImagePtr picture = Image::fromDataOnUse(*bytes, 2);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), (Size{600, 400}));
    EXPECT_EQ(picture->memoryCost(), bytes->size());
    EXPECT_EQ(budget().heldCount(), 0u) << "nothing decoded before it is drawn";

    struct Case {
      const char* name;
      double scale;       // the context's
      double zoom;        // a transform's
      Rect rect;          // points
      int width, height;  // decoded pixels
    };
    const Case cases[] = {
        {"a thumbnail", 2, 1, Rect(0, 0, 60, 40), 120, 80},
        {"a fraction of a pixel rounds up", 1, 1, Rect(0, 0, 60.2, 40.5), 61, 41},
        {"under a transform that halves it", 2, 0.5, Rect(0, 0, 60, 40), 60, 40},
        {"at its own size", 1, 1, Rect(0, 0, 1200, 800), 1200, 800},
        {"one pixel past its own", 1, 1, Rect(0, 0, 1201, 801), 1200, 800},
        {"one pixel short", 1, 1, Rect(0, 0, 1199, 799), 1199, 799},
    };
    std::pair<int, int> last;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      BitmapContext context({c.rect.width() * c.zoom, c.rect.height() * c.zoom}, c.scale, true);
      context.concat(c.zoom, 0, 0, c.zoom, 0, 0);
      const auto decodes = budget().decodeCount();
      context.drawImage(*picture, c.rect);
      const bool again = last == std::pair(c.width, c.height);
      EXPECT_EQ(budget().decodeCount(), decodes + (again ? 0 : 1));
      last = {c.width, c.height};
      EXPECT_EQ(budget().heldBytes(), std::size_t(c.width) * c.height * 4);
      context.drawImage(*picture, c.rect);
      EXPECT_EQ(budget().decodeCount(), decodes + (again ? 0 : 1)) << "kept for the next drawing";
      auto drawn = context.makeImage();
      const auto& px = drawn->pixels();
      const int tolerance = bytes == &png ? 2 : 8;
      expectNear(px.pixel(px.width / 4, px.height / 4), graphicstest::premultiplied(red),
                 tolerance);
      expectNear(px.pixel(px.width * 3 / 4, px.height * 3 / 4), graphicstest::premultiplied(yellow),
                 tolerance);
    }
    EXPECT_EQ(picture->memoryCost(), bytes->size()) << "drawn pixels count in the budget";
    EXPECT_EQ(picture->pixels().width, 1200) << "the pixels themselves are the whole picture";
    EXPECT_EQ(picture->memoryCost(), 1200u * 800 * 4);
    EXPECT_EQ(budget().heldCount(), 0u) << "drawn from the whole picture from then on";
  }
}

// Past the budget the picture drawn longest ago drops its pixels and is decoded again when next
// drawn, a picture drawn again counting as new; the newest stays even alone past it. A picture
// that goes takes its pixels along.
TEST_F(GraphicsDecodeTest, PicturesPastTheBudgetAreDroppedAndDecodedAgainWhenDrawn) {
  constexpr std::size_t kOne = 40 * 40 * 4;
  auto pictureOf = [](Rgba colour) {
    return Image::fromDataOnUse(graphicstest::pngOf(400, 400, PNG_COLOR_TYPE_RGB, 8,
                                                    [colour](int, int) { return colour; }));
  };
  const Rgba colours[] = {{200, 30, 40, 255}, {20, 180, 60, 255}, {10, 40, 220, 255}};
  std::vector<ImagePtr> pictures;
  for (const auto& colour : colours) pictures.push_back(pictureOf(colour));
  auto draw = [&](int i) {
    BitmapContext context({40, 40}, 1, true);
    context.drawImage(*pictures[i], Rect(0, 0, 40, 40));
    return context.makeImage()->pixels().pixel(20, 20);
  };

  struct Case {
    const char* name;
    std::size_t limit;
    std::size_t kept;  // of the three, drawn in order
  };
  const Case cases[] = {
      {"room for all three", 3 * kOne, 3},
      {"one byte short of three", 3 * kOne - 1, 2},
      {"room for two", 2 * kOne, 2},
      {"less than one", kOne - 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    budget().clear();
    budget().setLimit(c.limit);
    for (int i = 0; i < 3; ++i) draw(i);
    EXPECT_EQ(budget().heldCount(), c.kept);
    EXPECT_EQ(budget().heldBytes(), c.kept * kOne);
    EXPECT_LE(budget().heldBytes(), std::max(c.limit, kOne));
    // The first one again: decoded anew when it was dropped, and drawn all the same.
    const auto decodes = budget().decodeCount();
    EXPECT_EQ(draw(0), graphicstest::premultiplied(colours[0]));
    EXPECT_EQ(budget().decodeCount(), decodes + (c.kept == 3 ? 0 : 1));
  }

  // Drawn again from the pixels it keeps, a picture is the newest: with room for two, the one
  // drawn longest ago makes room for the third.
  budget().clear();
  budget().setLimit(2 * kOne);
  for (int i : {0, 1, 0, 2}) draw(i);
  const auto decodes = budget().decodeCount();
  EXPECT_EQ(draw(0), graphicstest::premultiplied(colours[0]));
  EXPECT_EQ(budget().decodeCount(), decodes) << "the first, drawn again after the second, stays";
  draw(1);
  EXPECT_EQ(budget().decodeCount(), decodes + 1) << "the second was dropped";

  budget().setLimit(PictureBudget::kDefaultLimit);
  for (int i = 0; i < 3; ++i) draw(i);
  ASSERT_EQ(budget().heldCount(), 3u);
  pictures.pop_back();
  EXPECT_EQ(budget().heldCount(), 2u);
  EXPECT_EQ(budget().heldBytes(), 2 * kOne);
}

// Asking whether a picture decoded on use is empty reads all of its bytes once and keeps none
// of its pixels; a damaged one is empty from then on and draws nothing.
TEST_F(GraphicsDecodeTest, EmptinessIsFoundWithoutKeepingThePixels) {
  const std::string png = graphicstest::pngOf(300, 200, PNG_COLOR_TYPE_RGB, 8, [](int, int) {
    return Rgba{1, 2, 3, 255};
  });
  ImagePtr whole = Image::fromDataOnUse(png);
  ImagePtr cut = Image::fromDataOnUse(png.substr(0, png.size() - 20));
  ASSERT_TRUE(whole && cut);
  EXPECT_FALSE(whole->isKnownEmpty());
  EXPECT_FALSE(cut->isKnownEmpty()) << "its header promises pixels";
  EXPECT_FALSE(whole->isEmpty());
  EXPECT_TRUE(cut->isEmpty());
  EXPECT_TRUE(cut->isKnownEmpty());
  EXPECT_EQ(budget().heldCount(), 0u);
  EXPECT_EQ(whole->memoryCost(), png.size());

  BitmapContext context({30, 20}, 1);
  context.drawImage(*cut, Rect(0, 0, 30, 20));
  EXPECT_EQ(context.makeImage()->pixels().pixel(10, 10), 0u);
  EXPECT_FALSE(Image::fromDataOnUse("GIF89a"));
}

}  // namespace
