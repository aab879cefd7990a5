#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Device.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/GrayBitmapContext.h"
#include "platform/graphics/Image.h"
#include "tests/support/SandboxTest.h"

using platform::Image;
using platform::ImagePtr;
using platform::PixelBuffer;
using platform::Rect;
using platform::Size;

namespace {

// Premultiplied 0xAARRGGBB words, row by row.
ImagePtr imageOf(int width, int height, std::initializer_list<std::uint32_t> words,
                 double scale = 1) {
  PixelBuffer b = PixelBuffer::make(width, height);
  auto it = words.begin();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.setPixel(x, y, *it++);
  return Image::fromPixels(std::move(b), scale);
}

ImagePtr solid(int width, int height, std::uint32_t word, double scale = 1) {
  PixelBuffer b = PixelBuffer::make(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.setPixel(x, y, word);
  return Image::fromPixels(std::move(b), scale);
}

// The same PNG with another size in its header (and the header's checksum made to match).
std::string pngClaiming(std::string png, std::uint32_t width, std::uint32_t height) {
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put(16, width);
  put(20, height);
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 12; i < 29; ++i) {  // the chunk's type and data
    crc ^= static_cast<unsigned char>(png[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  put(29, ~crc);
  return png;
}

// The same JPEG with another size in its frame header.
std::string jpegClaiming(std::string jpeg, std::uint16_t width, std::uint16_t height) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(jpeg.at(at)); };
  std::size_t at = 2;
  while (byte(at) == 0xff && !(byte(at + 1) >= 0xc0 && byte(at + 1) <= 0xc2))
    at += 2 + (byte(at + 2) << 8 | byte(at + 3));
  jpeg[at + 5] = static_cast<char>(height >> 8);
  jpeg[at + 6] = static_cast<char>(height & 0xff);
  jpeg[at + 7] = static_cast<char>(width >> 8);
  jpeg[at + 8] = static_cast<char>(width & 0xff);
  return jpeg;
}

void expectNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (int shift : {24, 16, 8, 0}) {
    int a = (actual >> shift) & 0xff, e = (expected >> shift) & 0xff;
    EXPECT_NEAR(a, e, tolerance) << std::hex << "actual 0x" << actual << " expected 0x" << expected;
  }
}

}  // namespace

class GraphicsImageTest : public testsupport::SandboxTest {
 protected:
  void TearDown() override {
    platform::Sandbox::setResources({});
    platform::Device::setScreen(320, 568, 2);
    SandboxTest::TearDown();
  }

  std::filesystem::path makeResources() {
    auto dir = home() / "resources";
    std::filesystem::create_directories(dir / "icons");
    platform::Sandbox::setResources(dir);
    return dir;
  }

  static void writeImage(const std::filesystem::path& path, const ImagePtr& image,
                         bool jpeg = false) {
    ASSERT_TRUE(
        platform::writeFileAtomically(path, jpeg ? image->jpegData(1.0) : image->pngData()));
  }
};

TEST_F(GraphicsImageTest, CropCutsPixelsAndGivesScaleOne) {
  ImagePtr image = imageOf(4, 3,
                           {0xff000001, 0xff000002, 0xff000003, 0xff000004,  //
                            0xff000005, 0xff000006, 0xff000007, 0xff000008,  //
                            0xff000009, 0xff00000a, 0xff00000b, 0xff00000c},
                           2);
  ImagePtr middle = image->cropped(Rect(1, 1, 2, 2));
  ASSERT_TRUE(middle);
  EXPECT_EQ(middle->scale(), 1);
  EXPECT_EQ(middle->size(), (Size{2, 2}));
  EXPECT_EQ(middle->pixels().pixel(0, 0), 0xff000006u);
  EXPECT_EQ(middle->pixels().pixel(1, 1), 0xff00000bu);

  // Beyond the picture it is cut; a fractional rect grows to whole pixels.
  ImagePtr corner = image->cropped(Rect(2.5, 1.5, 10, 10));
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->pixels().width, 2);
  EXPECT_EQ(corner->pixels().height, 2);
  EXPECT_EQ(corner->pixels().pixel(0, 0), 0xff000007u);

  EXPECT_FALSE(image->cropped(Rect(4, 0, 2, 2)));
  EXPECT_FALSE(Image::emptyNamed("x")->cropped(Rect(0, 0, 1, 1)));
}

TEST_F(GraphicsImageTest, ScaledToFillsTheSizeAtTheScale) {
  ImagePtr image = solid(3, 3, 0xff3060c0);
  ImagePtr scaled = image->scaledTo(Size{4, 6}, 2);
  EXPECT_EQ(scaled->scale(), 2);
  EXPECT_EQ(scaled->size(), (Size{4, 6}));
  ASSERT_EQ(scaled->pixels().width, 8);
  ASSERT_EQ(scaled->pixels().height, 12);
  for (auto [x, y] : {std::pair{0, 0}, {7, 11}, {4, 6}})
    expectNear(scaled->pixels().pixel(x, y), 0xff3060c0, 1);
}

TEST_F(GraphicsImageTest, GrayBitmapTakesLumaOverBlackAndComesBackOpaque) {
  EXPECT_FALSE(platform::GrayBitmapContext::create(0, 4));
  EXPECT_FALSE(platform::GrayBitmapContext::create(4, -1));

  ImagePtr colours = imageOf(5, 1, {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff, 0x00000000});
  auto grey = platform::GrayBitmapContext::create(5, 1);
  ASSERT_TRUE(grey);
  grey->drawImage(*colours, Rect(0, 0, 5, 1));
  // (77 R + 150 G + 29 B + 128) / 256; transparency shows the black the bitmap starts with.
  EXPECT_EQ(grey->pixels(), (std::vector<std::uint8_t>{77, 149, 29, 255, 0}));
  ImagePtr back = grey->makeImage();
  EXPECT_EQ(back->scale(), 1);
  EXPECT_EQ(back->pixels().pixel(0, 0), 0xff4d4d4du);
  EXPECT_EQ(back->pixels().pixel(4, 0), 0xff000000u);
}

TEST_F(GraphicsImageTest, PngRoundTripKeepsPremultipliedPixelsExactly) {
  ImagePtr image = imageOf(3, 2,
                           {0xff102030, 0x80402010, 0x00000000,  //
                            0x01010000, 0xc0c0c0c0, 0x40002040},
                           2);
  std::string png = image->pngData();
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(static_cast<unsigned char>(png[25]), 6) << "colour type RGBA";
  ImagePtr back = Image::fromData(png, 2);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->scale(), 2);
  ASSERT_EQ(back->pixels().width, 3);
  ASSERT_EQ(back->pixels().height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(back->pixels().pixel(x, y), image->pixels().pixel(x, y)) << x << "," << y;

  std::string opaque = solid(2, 2, 0xff808080)->pngData();
  EXPECT_EQ(static_cast<unsigned char>(opaque[25]), 2) << "an opaque picture is written as RGB";

  // Rows longer than their pixels (a cut out or padded buffer): only the pixels are written.
  for (std::uint32_t fill : {0xff102030u, 0x80402010u}) {
    PixelBuffer padded;
    padded.width = 3;
    padded.height = 2;
    padded.stride = 5 * 4;
    padded.data.assign(static_cast<std::size_t>(padded.stride) * 2, 0x7f);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) padded.setPixel(x, y, fill + static_cast<std::uint32_t>(x + y));
    const std::string bytes = Image::fromPixels(padded)->pngData();
    ASSERT_GT(bytes.size(), 25u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[25]), fill >> 24 == 255 ? 2 : 6);
    ImagePtr read = Image::fromData(bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->pixels().width, 3);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(read->pixels().pixel(x, y), padded.pixel(x, y)) << std::hex << fill << x << y;
  }
}

TEST_F(GraphicsImageTest, JpegRoundTripIsCloseAndQualityMatters) {
  PixelBuffer b = PixelBuffer::make(32, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) b.setPixel(x, y, x < 16 ? 0xffc83214 : 0xff1e64b4);
  ImagePtr image = Image::fromPixels(b);
  std::string best = image->jpegData(1.0);
  ImagePtr back = Image::fromData(best);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->pixels().width, 32);
  expectNear(back->pixels().pixel(4, 8), 0xffc83214, 4);
  expectNear(back->pixels().pixel(27, 8), 0xff1e64b4, 4);

  // A noisy picture shows the quality setting in the size of the file.
  PixelBuffer noisy = PixelBuffer::make(64, 64);
  std::uint32_t seed = 12345;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      seed = seed * 1103515245 + 12345;
      noisy.setPixel(x, y, 0xff000000 | (seed >> 8 & 0xffffff));
    }
  ImagePtr noise = Image::fromPixels(noisy);
  EXPECT_LT(noise->jpegData(0.2).size(), noise->jpegData(0.9).size());

  // No alpha in JPEG: transparent parts come out black.
  ImagePtr clear = Image::fromData(solid(8, 8, 0x00000000)->jpegData(1.0));
  ASSERT_TRUE(clear);
  expectNear(clear->pixels().pixel(3, 3), 0xff000000, 2);
}

TEST_F(GraphicsImageTest, BadBytesAndBadBuffersAreRefused) {
  std::string png = solid(4, 4, 0xff00ff00)->pngData();
  std::string jpeg = solid(4, 4, 0xff00ff00)->jpegData(0.8);
  for (const std::string& bytes :
       {std::string(), std::string("GIF89a...."), png.substr(0, png.size() / 2), jpeg.substr(0, 20),
        std::string("\x89PNG\r\n\x1a\n garbage")})
    EXPECT_FALSE(Image::fromData(bytes)) << bytes.size();
  EXPECT_TRUE(Image::emptyNamed("x")->pngData().empty());
  EXPECT_TRUE(Image::emptyNamed("x")->jpegData(1).empty());

  PixelBuffer tooSmall;
  tooSmall.width = 4;
  tooSmall.height = 4;
  tooSmall.stride = 16;
  tooSmall.data.resize(40);
  EXPECT_THROW(Image::fromPixels(tooSmall), std::invalid_argument);
}

// A named PNG is decoded when its pixels are first used; until then its header gives its size.
TEST_F(GraphicsImageTest, ANamedPngWhoseBodyIsDamagedIsEmptyOnUseButKeepsItsName) {
  auto dir = makeResources();
  writeImage(dir / "whole@2x.png", solid(6, 4, 0xff336699));
  std::string png = solid(6, 4, 0xff336699)->pngData();
  ASSERT_GT(png.size(), 60u);
  platform::writeFileAtomically(dir / "cut@2x.png", png.substr(0, png.size() - 20));

  ImagePtr whole = Image::named("whole");
  EXPECT_EQ(whole->size(), (Size{3, 2}));
  ImagePtr stretched = whole->stretchableImage(1, 1);
  EXPECT_EQ(stretched->pixels().pixel(5, 3), 0xff336699u) << "a copy decodes the same PNG";
  EXPECT_EQ(whole->pixels().pixel(0, 0), 0xff336699u);
  EXPECT_EQ(whole->cropped(Rect(4, 2, 9, 9))->size(), (Size{2, 2}));

  ImagePtr cut = Image::named("cut");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->name(), "cut");
  EXPECT_TRUE(cut->isEmpty());
  EXPECT_EQ(cut->pngData(), "");
  EXPECT_EQ(cut->cropped(Rect(0, 0, 2, 2)), nullptr);
  platform::BitmapContext context({3, 2}, 2);
  context.drawImage(*cut, Rect(0, 0, 3, 2));  // draws nothing, and nothing breaks
  EXPECT_EQ(context.makeImage()->pixels().pixel(0, 0), 0u);
}

// A header that claims more than the decoder takes (a side over 32767 pixels, more than 2^25
// pixels in all) makes a missing picture, by name as from bytes, PNG as JPEG; a PNG at the
// limits is taken, its size read from the header alone.
TEST_F(GraphicsImageTest, PicturesLargerThanTheDecoderTakesAreMissing) {
  auto dir = makeResources();
  const std::string png = solid(2, 2, 0xff336699)->pngData();
  const std::string jpeg = solid(8, 8, 0xff336699)->jpegData(0.8);
  struct Case {
    const char* name;
    bool isJpeg;
    std::uint16_t width, height;
    bool taken;
  };
  const Case cases[] = {
      {"widest", false, 32767, 1, true},          {"too_wide", false, 32768, 1, false},
      {"tallest", false, 1, 32767, true},         {"too_tall", false, 1, 32768, false},
      {"most_pixels", false, 8192, 4096, true},   {"too_many", false, 8192, 4097, false},
      {"too_wide_jpeg", true, 32768, 8, false},   {"too_tall_jpeg", true, 8, 32768, false},
      {"too_many_jpeg", true, 8192, 4097, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes =
        c.isJpeg ? jpegClaiming(jpeg, c.width, c.height) : pngClaiming(png, c.width, c.height);
    ASSERT_TRUE(platform::writeFileAtomically(
        dir / (std::string(c.name) + "@2x" + (c.isJpeg ? ".jpg" : ".png")), bytes));
    ImagePtr named = Image::named(c.name);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name(), c.name);
    if (c.taken) {
      EXPECT_EQ(named->size(), (Size{c.width / 2.0, c.height / 2.0}));
    } else {
      EXPECT_EQ(named->size(), (Size{0, 0}));
      EXPECT_TRUE(named->isEmpty());
      EXPECT_FALSE(Image::fromData(bytes));
    }
  }
}

// A named picture is read only as far as its header until drawn; the header must refuse what
// the decoder would refuse, or a picture too large to draw would never count as missing.
TEST_F(GraphicsImageTest, ANamedPicturesHeaderKeepsTheDecodersSizeLimit) {
  auto dir = makeResources();
  struct Case {
    const char* file;
    int width;
    bool jpeg;
    bool decodes;
  };
  const Case cases[] = {
      {"edge.png", 0x7fff, false, true},
      {"wide.png", 0x8000, false, false},
      {"edge.jpg", 0x7fff, true, true},
      {"wide.jpg", 0x8000, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    writeImage(dir / c.file, solid(c.width, 1, 0xff808080), c.jpeg);
    ImagePtr image = Image::named(c.file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->isKnownEmpty(), !c.decodes) << "from the header";
    EXPECT_EQ(image->size(), (c.decodes ? Size{double(c.width), 1} : Size{}));
    EXPECT_EQ(image->isEmpty(), !c.decodes) << "decoded";
    EXPECT_EQ(image->isKnownEmpty(), !c.decodes) << "after decoding";
  }
}

TEST_F(GraphicsImageTest, NamedPrefersTheScreenScaleAndKeepsUnknownNames) {
  auto dir = makeResources();
  writeImage(dir / "icon.png", solid(1, 1, 0xffff0000));
  writeImage(dir / "icon@2x.png", solid(2, 2, 0xff00ff00));
  writeImage(dir / "icons" / "only@3x.png", solid(3, 3, 0xff0000ff));
  writeImage(dir / "photo.jpg", solid(4, 4, 0xff808080), true);

  ImagePtr icon = Image::named("icon");
  EXPECT_EQ(icon->name(), "icon");
  EXPECT_EQ(icon->scale(), 2);
  EXPECT_EQ(icon->size(), (Size{1, 1}));
  EXPECT_EQ(icon->pixels().pixel(0, 0), 0xff00ff00u);
  EXPECT_EQ(Image::named("icon"), icon) << "cached by name";

  ImagePtr withExtension = Image::named("icon.png");
  EXPECT_EQ(withExtension->name(), "icon.png");
  EXPECT_EQ(withExtension->scale(), 2);

  ImagePtr only = Image::named("icons/only");
  EXPECT_EQ(only->scale(), 3);
  EXPECT_EQ(only->size(), (Size{1, 1}));

  ImagePtr photo = Image::named("photo");
  EXPECT_FALSE(photo->isEmpty());
  EXPECT_EQ(photo->scale(), 1);

  platform::Device::setScreen(320, 568, 1);
  ImagePtr small = Image::named("icon");
  EXPECT_EQ(small->scale(), 1);
  EXPECT_EQ(small->pixels().pixel(0, 0), 0xffff0000u);

  for (const char* name : {"missing", "missing.png", "../resources/icon", ""}) {
    ImagePtr none = Image::named(name);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->isEmpty()) << name;
    EXPECT_EQ(none->name(), name);
  }
  EXPECT_TRUE(Image::named((dir / "icon.png").string())->isEmpty())
      << "absolute paths find nothing";
}
