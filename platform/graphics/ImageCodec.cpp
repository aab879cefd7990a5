#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "platform/foundation/Log.h"

namespace platform {

namespace {

// Larger pictures are refused rather than risking a huge allocation on hostile bytes.
constexpr long long kMaxDecodedPixels = 1LL << 25;

bool sizeAcceptable(long long width, long long height) {
  return width > 0 && height > 0 && width <= 0x7fff && height <= 0x7fff &&
         width * height <= kMaxDecodedPixels;
}

std::uint8_t premultiply(unsigned c, unsigned a) {
  return static_cast<std::uint8_t>((c * a + 127) / 255);
}

std::uint8_t unpremultiply(unsigned c, unsigned a) {
  if (a == 0) return 0;
  unsigned v = (c * 255 + a / 2) / a;
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

std::uint32_t word(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void jpegQuiet(j_common_ptr) {}

// libjpeg reports errors by longjmp, so each job keeps all its state on the heap and its
// setjmp frame holds nothing with a destructor.
struct JpegDecoder {
  jpeg_decompress_struct info{};
  JpegError error{};
  bool created = false;
  PixelBuffer out;
  std::vector<std::uint8_t> row;

  ~JpegDecoder() {
    if (created) jpeg_destroy_decompress(&info);
  }

  // Reads as far as the header; the size and the colours are known after it.
  bool readHeader(const std::string& bytes) {
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    error.mgr.output_message = jpegQuiet;
    if (setjmp(error.jump)) return false;
    jpeg_create_decompress(&info);
    created = true;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    return sizeAcceptable(info.image_width, info.image_height);
  }

  bool run(const std::string& bytes) {
    if (!readHeader(bytes)) return false;
    if (setjmp(error.jump)) return false;
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    out = PixelBuffer::make(static_cast<int>(info.output_width),
                            static_cast<int>(info.output_height));
    row.resize(static_cast<std::size_t>(info.output_width) * info.output_components);
    bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
      JSAMPROW line = row.data();
      jpeg_read_scanlines(&info, &line, 1);
      int y = static_cast<int>(info.output_scanline) - 1;
      for (int x = 0; x < out.width; ++x) {
        const std::uint8_t* p = row.data() + static_cast<std::size_t>(x) * info.output_components;
        unsigned r, g, b;
        if (cmyk) {
          // Adobe writes CMYK inverted; everyone else writes it straight.
          unsigned c = inverted ? p[0] : 255 - p[0], m = inverted ? p[1] : 255 - p[1];
          unsigned yy = inverted ? p[2] : 255 - p[2], k = inverted ? p[3] : 255 - p[3];
          r = (c * k + 127) / 255;
          g = (m * k + 127) / 255;
          b = (yy * k + 127) / 255;
        } else {
          r = p[0];
          g = p[1];
          b = p[2];
        }
        out.setPixel(x, y, word(255, r, g, b));
      }
    }
    jpeg_finish_decompress(&info);
    return true;
  }
};

struct JpegEncoder {
  jpeg_compress_struct info{};
  JpegError error{};
  bool created = false;
  unsigned char* memory = nullptr;
  unsigned long size = 0;
  std::vector<std::uint8_t> row;

  ~JpegEncoder() {
    if (created) jpeg_destroy_compress(&info);
    std::free(memory);
  }

  bool run(const PixelBuffer& pixels, int quality) {
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    error.mgr.output_message = jpegQuiet;
    if (setjmp(error.jump)) return false;
    jpeg_create_compress(&info);
    created = true;
    jpeg_mem_dest(&info, &memory, &size);
    info.image_width = static_cast<JDIMENSION>(pixels.width);
    info.image_height = static_cast<JDIMENSION>(pixels.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    row.resize(static_cast<std::size_t>(pixels.width) * 3);
    while (info.next_scanline < info.image_height) {
      int y = static_cast<int>(info.next_scanline);
      for (int x = 0; x < pixels.width; ++x) {
        std::uint32_t p = pixels.pixel(x, y);
        row[x * 3] = static_cast<std::uint8_t>(p >> 16);
        row[x * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
        row[x * 3 + 2] = static_cast<std::uint8_t>(p);
      }
      JSAMPROW line = row.data();
      jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    return true;
  }
};

bool everyPixelOpaque(const PixelBuffer& pixels) {
  for (int y = 0; y < pixels.height; ++y) {
    const auto* row = pixels.data.data() + static_cast<std::size_t>(y) * pixels.stride;
    for (int x = 0; x < pixels.width; ++x) {
      std::uint32_t p;
      std::memcpy(&p, row + static_cast<std::size_t>(x) * 4, 4);
      if ((p >> 24) != 255) return false;
    }
  }
  return true;
}

// libpng writes the rows as they lie in the buffer, in one pass: its own transforms put the
// colours in order and drop an alpha that is opaque everywhere, and the row transform below
// divides the alpha out of each row as it goes. libpng reports errors by longjmp, so the job
// keeps its state on the heap, as the JPEG jobs do.
struct PngEncoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  bool opaque = false;
  std::string out;

  ~PngEncoder() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }

  static void append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<PngEncoder*>(png_get_io_ptr(png))
        ->out.append(reinterpret_cast<const char*>(data), length);
  }
  static void flush(png_structp) {}
  static void quiet(png_structp, png_const_charp) {}

  // Native words 0xAARRGGBB stay words, so the byte order does not matter here.
  static void unpremultiplyRow(png_structp, png_row_infop row, png_bytep data) {
    for (png_size_t i = 0; i + 4 <= row->rowbytes; i += 4) {
      std::uint32_t p;
      std::memcpy(&p, data + i, 4);
      const unsigned a = p >> 24;
      p = word(a, unpremultiply((p >> 16) & 0xff, a), unpremultiply((p >> 8) & 0xff, a),
               unpremultiply(p & 0xff, a));
      std::memcpy(data + i, &p, 4);
    }
  }

  bool run(const PixelBuffer& pixels) {
    opaque = everyPixelOpaque(pixels);
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quiet);
    if (!png) return false;
    info = png_create_info_struct(png);
    if (!info) return false;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, this, append, flush);
    // One filter for every row and light compression: half the time of libpng's defaults,
    // which try every filter on every row, for a file about 1% larger.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width),
                 static_cast<png_uint_32>(pixels.height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    constexpr bool little = std::endian::native == std::endian::little;
    if (opaque) {
      png_set_filler(png, 0, little ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    } else {
      png_set_write_user_transform_fn(png, unpremultiplyRow);
      if (!little) png_set_swap_alpha(png);
    }
    if (little) png_set_bgr(png);
    for (int y = 0; y < pixels.height; ++y)
      png_write_row(png, pixels.data.data() + static_cast<std::size_t>(y) * pixels.stride);
    png_write_end(png, nullptr);
    return true;
  }
};

}  // namespace

bool ImageCodec::looksLikePng(const std::string& bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}

bool ImageCodec::looksLikeJpeg(const std::string& bytes) {
  return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8 &&
         static_cast<unsigned char>(bytes[2]) == 0xFF;
}

std::optional<PixelBuffer> ImageCodec::decodePng(const std::string& bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  if (!sizeAcceptable(image.width, image.height)) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_RGBA;
  // RGBA bytes straight into the picture's own buffer, then made premultiplied words in place:
  // one buffer of the picture's size is touched, not two.
  PixelBuffer out =
      PixelBuffer::make(static_cast<int>(image.width), static_cast<int>(image.height));
  if (!png_image_finish_read(&image, nullptr, out.data.data(), out.stride, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  for (std::uint8_t *p = out.data.data(), *end = p + out.data.size(); p != end; p += 4) {
    unsigned a = p[3];
    std::uint32_t argb = word(a, premultiply(p[0], a), premultiply(p[1], a), premultiply(p[2], a));
    std::memcpy(p, &argb, 4);
  }
  return out;
}

std::optional<Size> ImageCodec::pngPixelSize(const std::string& bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
  Size size{static_cast<double>(image.width), static_cast<double>(image.height)};
  bool acceptable = sizeAcceptable(image.width, image.height);
  png_image_free(&image);
  if (!acceptable) return std::nullopt;
  return size;
}

std::optional<PixelBuffer> ImageCodec::decodeJpeg(const std::string& bytes) {
  auto decoder = std::make_unique<JpegDecoder>();
  if (!decoder->run(bytes)) return std::nullopt;
  return std::move(decoder->out);
}

std::optional<Size> ImageCodec::jpegPixelSize(const std::string& bytes) {
  auto decoder = std::make_unique<JpegDecoder>();
  if (!decoder->readHeader(bytes)) return std::nullopt;
  return Size{static_cast<double>(decoder->info.image_width),
              static_cast<double>(decoder->info.image_height)};
}

std::string ImageCodec::encodePng(const PixelBuffer& pixels) {
  if (pixels.isEmpty() || !pixels.isConsistent()) return {};
  auto encoder = std::make_unique<PngEncoder>();
  if (!encoder->run(pixels)) {
    log("png: encoding failed");
    return {};
  }
  return std::move(encoder->out);
}

std::string ImageCodec::encodeJpeg(const PixelBuffer& pixels, double quality) {
  if (pixels.isEmpty() || !pixels.isConsistent()) return {};
  long q = std::lround(std::clamp(quality, 0.0, 1.0) * 100.0);
  auto encoder = std::make_unique<JpegEncoder>();
  if (!encoder->run(pixels, static_cast<int>(std::max(1L, q)))) {
    log("jpeg: encoding failed");
    return {};
  }
  return std::string(reinterpret_cast<const char*>(encoder->memory), encoder->size);
}

}  // namespace platform
