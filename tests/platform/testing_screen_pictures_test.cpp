// The screen text tells a missing picture from its header alone: describing a screen full of
// large pictures must not cost their decoding.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/Image.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/ui/ImageView.h"
#include "tests/support/ScreenTest.h"

namespace {

using platform::Image;
using platform::PixelBuffer;
using platform::Rect;

class ScreenPicturesTest : public testsupport::ScreenTest {
 protected:
  void TearDown() override {
    platform::Sandbox::setResources({});
    ScreenTest::TearDown();
  }

  void show(const std::string& name, double y) {
    auto v = platform::make<platform::ImageView>(Rect(10, y, 40, 40));
    v->setImage(Image::named(name));
    view().addSubview(v);
  }
};

std::string pngOf(int width, int height) {
  PixelBuffer b = PixelBuffer::make(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.setPixel(x, y, 0xff336699);
  return Image::fromPixels(std::move(b))->pngData();
}

TEST_F(ScreenPicturesTest, AMissingPictureIsToldWithoutDecodingAny) {
  auto dir = home() / "resources";
  std::filesystem::create_directories(dir);
  platform::Sandbox::setResources(dir);
  const std::string whole = pngOf(8, 8);
  ASSERT_TRUE(platform::writeFileAtomically(dir / "whole.png", whole));
  // A sound header over a body cut short: only decoding can find it empty.
  ASSERT_TRUE(platform::writeFileAtomically(dir / "cut.png", whole.substr(0, whole.size() - 20)));
  // Wider than the decoder takes: its header alone says so.
  ASSERT_TRUE(platform::writeFileAtomically(dir / "wide.png", pngOf(0x8000, 1)));
  show("whole.png", 0);
  show("cut.png", 50);
  show("wide.png", 100);

  EXPECT_EQ(platform::describeScreen(),
            "picture whole.png\npicture cut.png\npicture wide.png (missing)\n")
      << "the cut picture shows as whole until something decodes it";
  EXPECT_TRUE(Image::named("cut.png")->isEmpty());  // as drawing it would
  EXPECT_EQ(platform::describeScreen(),
            "picture whole.png\npicture cut.png (missing)\npicture wide.png (missing)\n");
}

}  // namespace
