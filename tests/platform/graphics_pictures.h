#pragma once

// Pictures written row by row in every form the decoders meet, so that even very large ones
// cost the test only their encoded bytes.
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace graphicstest {

// Each channel of the premultiplied word within `tolerance`.
inline void expectNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  for (int shift : {24, 16, 8, 0}) {
    const int a = (actual >> shift) & 0xff, e = (expected >> shift) & 0xff;
    EXPECT_NEAR(a, e, tolerance) << std::hex << "actual 0x" << actual << " expected 0x" << expected;
  }
}

struct Rgba {
  std::uint8_t r, g, b, a;
};

// The colour of pixel (x, y).
using Painter = std::function<Rgba(int x, int y)>;

// A PNG of the colour type and depth. Grey types take the red channel; a palette picture has
// the painter's colours as its palette (at most 256) and their alphas as its tRNS chunk.
inline std::string pngOf(int width, int height, int colorType, int depth, const Painter& paint,
                         bool interlaced = false, int compression = 6) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_byte> row;
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length);
      },
      nullptr);
  png_set_compression_level(png, compression);
  // One filter for every row: libpng's trial of all five on each row is most of the time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, width, height, depth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  auto indexOf = [&](Rgba c) {
    for (std::size_t i = 0; i < palette.size(); ++i)
      if (palette[i].red == c.r && palette[i].green == c.g && palette[i].blue == c.b &&
          alphas[i] == c.a)
        return static_cast<png_byte>(i);
    palette.push_back({c.r, c.g, c.b});
    alphas.push_back(c.a);
    return static_cast<png_byte>(palette.size() - 1);
  };
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) indexOf(paint(x, y));
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  }
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  const bool grey = !(colorType & PNG_COLOR_MASK_COLOR);
  const bool alpha = colorType & PNG_COLOR_MASK_ALPHA;
  row.assign(png_get_rowbytes(png, info), 0);
  std::vector<Rgba> colours(width), last;
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) colours[x] = paint(x, y);
      // A row like the last one is written as it was: large flat pictures come quickly.
      const bool same =
          !last.empty() &&
          std::equal(colours.begin(), colours.end(), last.begin(), [](Rgba a, Rgba b) {
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
          });
      if (same && passes == 1) {
        png_write_row(png, row.data());
        continue;
      }
      last = colours;
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < width; ++x) {
        const Rgba c = colours[x];
        const bool indexed = colorType == PNG_COLOR_TYPE_PALETTE;
        unsigned samples[4] = {c.r, c.g, c.b, c.a};
        std::size_t count = 3;
        if (indexed || grey) {
          samples[0] = indexed ? indexOf(c) : c.r;
          samples[1] = c.a;
          count = 1;
        }
        if (alpha) ++count;
        for (std::size_t i = 0; i < count; ++i) {
          const std::size_t sample = static_cast<std::size_t>(x) * count + i;
          if (depth == 16) {
            row[sample * 2] = static_cast<png_byte>(samples[i]);
            row[sample * 2 + 1] = static_cast<png_byte>(samples[i]);
          } else if (depth == 8) {
            row[sample] = static_cast<png_byte>(samples[i]);
          } else {
            // Below 8 bits, packed from the byte's high end: an index as it is, a grey level's
            // top bits.
            const int per = 8 / depth;
            const unsigned v = indexed ? samples[i] : samples[i] >> (8 - depth);
            row[sample / per] |= static_cast<png_byte>(v << (8 - depth * (1 + sample % per)));
          }
        }
      }
      png_write_row(png, row.data());
    }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG in the colour space: JCS_RGB, JCS_GRAYSCALE (the red channel) or JCS_CMYK (libjpeg
// writes Adobe's marker with it, so the inks are written inverted, as Adobe's files have them).
inline std::string jpegOf(int width, int height, J_COLOR_SPACE space, const Painter& paint,
                          int quality = 95) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &memory, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * info.input_components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgba c = paint(x, y);
      JSAMPLE* p = &row[static_cast<std::size_t>(x) * info.input_components];
      if (space == JCS_GRAYSCALE) {
        p[0] = c.r;
      } else if (space == JCS_CMYK) {
        // No black; each ink inverted, as files with Adobe's marker hold them.
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
      } else {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
      }
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<char*>(memory), size);
  std::free(memory);
  return out;
}

// Four quadrants, top left, top right, bottom left, bottom right.
inline Painter quadrants(int width, int height, Rgba tl, Rgba tr, Rgba bl, Rgba br) {
  return [=](int x, int y) {
    const bool right = x >= width / 2, bottom = y >= height / 2;
    return bottom ? (right ? br : bl) : (right ? tr : tl);
  };
}

// The premultiplied word of a colour.
inline std::uint32_t premultiplied(Rgba c) {
  auto p = [&](unsigned v) { return (v * c.a + 127) / 255; };
  return (unsigned{c.a} << 24) | (p(c.r) << 16) | (p(c.g) << 8) | p(c.b);
}

}  // namespace graphicstest
