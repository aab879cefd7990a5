// The frosted-glass effect: box size, identity, blur, saturation, mask, tint and presets, at
// the default screen scale of 2.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "app/toolbox/ImageEffects.h"
#include "platform/foundation/Device.h"
#include "platform/graphics/BitmapContext.h"
#include "tests/support/Stderr.h"

using platform::Color;
using platform::Image;
using platform::ImagePtr;
using platform::Rect;
using varsk::ImageEffects;

using testsupport::logOf;

namespace {

// Left half `left`, right half `right`, at the screen's scale.
ImagePtr halves(double width, double height, const Color& left, const Color& right) {
  // The size is in points, and the context multiplies it by the screen scale, so a 12-point width
  // holds 24 pixels at scale 2.
  platform::BitmapContext context({width, height}, platform::Device::screenScale());
  context.fillRect(Rect(0, 0, width / 2, height), left);
  context.fillRect(Rect(width / 2, 0, width / 2, height), right);
  return context.makeImage();
}

ImagePtr solid(double width, double height, const Color& color) {
  return halves(width, height, color, color);
}

// Each 8-bit component within `tolerance` of the expected colour.
::testing::AssertionResult near(const Color& actual, int r, int g, int b, int tolerance = 2) {
  // Components are doubles from 0 to 1, rounded to 0..255. Alpha must be exactly 255, so a result
  // that lost any opacity fails even when its colour is near.
  auto component = [](double c) { return static_cast<int>(std::lround(c * 255)); };
  if (std::abs(component(actual.r) - r) <= tolerance &&
      std::abs(component(actual.g) - g) <= tolerance &&
      std::abs(component(actual.b) - b) <= tolerance && component(actual.a) == 255)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual.describe() << " is not near rgb(" << r << "," << g << "," << b << ")";
}

TEST(ImageEffectsTest, BoxSizeIsOddAndGrowsWithRadiusAndScale) {
  struct Case {
    double radius, scale;
    int n;
  };
  // At scale 2, radius 5 gives 19 but at scale 1 only 9, so the size follows radius and scale
  // together. A radius of 0.1 still gives the smallest box, 1.
  for (const Case& row : {Case{5, 2, 19}, Case{5, 1, 9}, Case{10, 2, 39}, Case{30, 2, 113},
                          Case{20, 2, 75}, Case{0.1, 2, 1}}) {
    SCOPED_TRACE(testing::Message() << row.radius << " @" << row.scale);
    EXPECT_EQ(ImageEffects::blurBoxSize(row.radius, row.scale), row.n);
  }
}

TEST(ImageEffectsTest, NoBlurNoSaturationNoTintGivesTheSourceBack) {
  const ImagePtr source = halves(12, 7, Color::rgb(200, 30, 90), Color::rgb(10, 220, 40, 0.5));
  // Radius 0, no tint and saturation 1 leave nothing to change, so the result must keep the
  // source's scale, size and exact pixel bytes, including the half-transparent right half.
  const ImagePtr result = ImageEffects::applyBlurWithRadius(*source, 0, std::nullopt, 1, nullptr);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->scale(), source->scale());
  EXPECT_EQ(result->pixels().width, source->pixels().width);
  EXPECT_EQ(result->pixels().height, source->pixels().height);
  EXPECT_EQ(result->pixels().data, source->pixels().data);
}

TEST(ImageEffectsTest, UnusablePicturesGiveNothingAndOneLogLine) {
  // A width of half a point is below 1, so the call fails before drawing and logs exactly one line
  // with the given prefix.
  const ImagePtr thin = solid(0.5, 10, Color::red());
  std::string log = logOf([&] {
    EXPECT_FALSE(ImageEffects::applyBlurWithRadius(*thin, 5, std::nullopt, 1.8, nullptr));
  });
  EXPECT_EQ(log.rfind("*** error: invalid size: (0.50 x 10.00). Both dimensions must be >= 1: ", 0),
            0u)
      << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);

  // Said to be 4 x 4 pixels, without them.
  platform::PixelBuffer hollow{4, 4, 16, {}};
  const Image noPixels("hollow", hollow, 1);
  log = logOf([&] {
    EXPECT_FALSE(ImageEffects::applyBlurWithRadius(noPixels, 5, std::nullopt, 1.8, nullptr));
  });
  EXPECT_EQ(log.rfind("*** error: image must be backed by a CGImage: ", 0), 0u) << log;

  const ImagePtr fine = solid(4, 4, Color::red());
  log = logOf([&] {
    // A usable source with a mask that has no pixels still fails, and the log names the mask.
    EXPECT_FALSE(ImageEffects::applyBlurWithRadius(*fine, 5, std::nullopt, 1.8, &noPixels));
  });
  EXPECT_EQ(log.rfind("*** error: maskImage must be backed by a CGImage: ", 0), 0u) << log;
}

TEST(ImageEffectsTest, BlurMixesAcrossTheEdgeAndKeepsFarPixels) {
  // A radius of 2 reaches only a few pixels from the red-blue edge, so the outer columns keep
  // their pure colours. The first column of the blue half takes more than 0.3 of each colour.
  const ImagePtr source = halves(60, 8, Color::rgb(255, 0, 0), Color::rgb(0, 0, 255));
  const ImagePtr result = ImageEffects::applyBlurWithRadius(*source, 2, std::nullopt, 1, nullptr);
  ASSERT_TRUE(result);
  const auto& px = result->pixels();
  EXPECT_TRUE(near(px.colorAt(0, 4), 255, 0, 0));
  EXPECT_TRUE(near(px.colorAt(px.width - 1, 4), 0, 0, 255));
  const Color middle = px.colorAt(px.width / 2, 4);
  EXPECT_GT(middle.r, 0.3);
  EXPECT_GT(middle.b, 0.3);
}

TEST(ImageEffectsTest, SaturationMinusOneTurnsRedTowardsItsOppositeHue) {
  const ImagePtr red = solid(10, 10, Color::rgb(255, 0, 0));
  // Through the matrix red comes out as (0, 109, 109); with or without a blur.
  for (double radius : {10.0, 0.0}) {
    SCOPED_TRACE(radius);
    const ImagePtr result =
        ImageEffects::applyBlurWithRadius(*red, radius, std::nullopt, -1, nullptr);
    ASSERT_TRUE(result);
    EXPECT_TRUE(near(result->pixels().colorAt(3, 3), 0, 109, 109));
  }
}

TEST(ImageEffectsTest, MaskLimitsTheEffectToItsLightPart) {
  const ImagePtr red = solid(20, 10, Color::rgb(255, 0, 0));
  const ImagePtr mask = halves(20, 10, Color::black(), Color::whiteColor());
  // The left half of the mask is black and the right half white. The left keeps its red, and the
  // right gets the colour saturation -1 gives red; column width - 3 stays clear of the edge.
  const ImagePtr result = ImageEffects::applyBlurWithRadius(*red, 0, std::nullopt, -1, mask.get());
  ASSERT_TRUE(result);
  const auto& px = result->pixels();
  EXPECT_TRUE(near(px.colorAt(2, 5), 255, 0, 0));
  EXPECT_TRUE(near(px.colorAt(px.width - 3, 5), 0, 109, 109));
}

TEST(ImageEffectsTest, PresetsLayTheirTintOverTheBlur) {
  const ImagePtr black = solid(8, 8, Color::black());
  struct Case {
    const char* name;
    ImagePtr result;
    int r, g, b;
  };
  // A black source adds nothing, so each expected colour is what the tint leaves over black; white
  // at alpha 0.5 gives 0.5 × 255 ≈ 128 in each channel.
  const Case cases[] = {
      {"light", ImageEffects::applyLightEffect(*black), 77, 77, 77},
      {"extra light", ImageEffects::applyExtraLightEffect(*black), 203, 203, 203},
      {"dark", ImageEffects::applyDarkEffect(*black), 20, 20, 20},
      {"tint", ImageEffects::applyTintEffectWithColor(*black, Color::rgb(0, 0, 255, 0.2)), 0, 0,
       153},
      {"plain tint",
       ImageEffects::applyBlurWithRadius(*black, 0, Color::rgb(255, 255, 255, 0.5), 1, nullptr),
       128, 128, 128},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.result);
    EXPECT_TRUE(near(row.result->pixels().colorAt(4, 4), row.r, row.g, row.b));
  }
}

}  // namespace
