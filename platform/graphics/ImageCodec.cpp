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

// Rows of premultiplied words of one size averaged into a smaller one as they come: each
// source pixel falls into one box of the result (column x into x * toWidth / fromWidth, rows
// alike), and a box is the mean of its pixels. Only the result and one row of sums are held.
class BoxReducer {
 public:
  BoxReducer(int fromWidth, int fromHeight, int toWidth, int toHeight)
      : fromHeight_(fromHeight),
        toHeight_(toHeight),
        column_(fromWidth),
        columnCount_(toWidth, 0),
        sums_(static_cast<std::size_t>(toWidth) * 4, 0),
        out_(PixelBuffer::make(toWidth, toHeight)) {
    for (int x = 0; x < fromWidth; ++x) {
      column_[x] = static_cast<int>(static_cast<long long>(x) * toWidth / fromWidth);
      ++columnCount_[column_[x]];
    }
  }

  // The words of the next source row, fromWidth of them.
  void addRow(const std::uint32_t* row) {
    const int box = static_cast<int>(static_cast<long long>(row_) * toHeight_ / fromHeight_);
    if (box != box_) flush();
    box_ = box;
    for (std::size_t x = 0; x < column_.size(); ++x) {
      const std::uint32_t p = row[x];
      std::uint64_t* sum = &sums_[static_cast<std::size_t>(column_[x]) * 4];
      sum[0] += p >> 24;
      sum[1] += (p >> 16) & 0xff;
      sum[2] += (p >> 8) & 0xff;
      sum[3] += p & 0xff;
    }
    ++rowsInBox_;
    if (++row_ == fromHeight_) flush();
  }

  PixelBuffer take() { return std::move(out_); }

 private:
  void flush() {
    if (rowsInBox_ == 0) return;
    for (int x = 0; x < out_.width; ++x) {
      const std::uint64_t n = static_cast<std::uint64_t>(columnCount_[x]) * rowsInBox_;
      std::uint64_t* sum = &sums_[static_cast<std::size_t>(x) * 4];
      auto mean = [&](int i) { return static_cast<unsigned>((sum[i] + n / 2) / n); };
      out_.setPixel(x, box_, word(mean(0), mean(1), mean(2), mean(3)));
      std::fill(sum, sum + 4, 0);
    }
    rowsInBox_ = 0;
  }

  int fromHeight_, toHeight_;
  std::vector<int> column_;  // the box of each source column
  std::vector<std::uint32_t> columnCount_;
  std::vector<std::uint64_t> sums_;  // alpha, red, green, blue of each box of the current row
  int row_ = 0, box_ = 0, rowsInBox_ = 0;
  PixelBuffer out_;
};

// Where a decoder puts its rows of words: straight into a picture of the decoded size, or
// through a reducer into a smaller one.
struct RowSink {
  PixelBuffer whole;
  std::unique_ptr<BoxReducer> reducer;
  int next = 0;

  void start(int width, int height, int toWidth, int toHeight) {
    if (toWidth < width || toHeight < height)
      reducer = std::make_unique<BoxReducer>(width, height, toWidth, toHeight);
    else
      whole = PixelBuffer::make(width, height);
  }
  void add(const std::uint32_t* row) {
    if (reducer)
      reducer->addRow(row);
    else
      std::memcpy(whole.data.data() + static_cast<std::size_t>(next++) * whole.stride, row,
                  static_cast<std::size_t>(whole.width) * 4);
  }
  PixelBuffer take() { return reducer ? reducer->take() : std::move(whole); }
};

// The size a picture of width x height is decoded to for an asked size, each side at most its
// own; 0 asks for the picture's own.
std::pair<int, int> targetSize(long long width, long long height, int toWidth, int toHeight) {
  auto side = [](long long own, int asked) {
    return static_cast<int>(asked <= 0 ? own : std::min<long long>(own, asked));
  };
  return {side(width, toWidth), side(height, toHeight)};
}

// libjpeg reports errors by longjmp, so each job keeps all its state on the heap and its
// setjmp frame holds nothing with a destructor.
struct JpegDecoder {
  jpeg_decompress_struct info{};
  JpegError error{};
  bool created = false;
  RowSink sink;
  std::vector<std::uint8_t> row;
  std::vector<std::uint32_t> words;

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

  // To toWidth x toHeight (0 x 0: the picture's own size).
  bool run(const std::string& bytes, int toWidth, int toHeight) {
    if (!readHeader(bytes)) return false;
    if (setjmp(error.jump)) return false;
    const auto [width, height] = targetSize(info.image_width, info.image_height, toWidth, toHeight);
    // The smallest eighth of the picture that is no smaller than the target.
    info.scale_denom = 8;
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
      jpeg_calc_output_dimensions(&info);
      if (info.output_width >= static_cast<JDIMENSION>(width) &&
          info.output_height >= static_cast<JDIMENSION>(height))
        break;
    }
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    sink.start(static_cast<int>(info.output_width), static_cast<int>(info.output_height), width,
               height);
    row.resize(static_cast<std::size_t>(info.output_width) * info.output_components);
    words.resize(info.output_width);
    bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
      JSAMPROW line = row.data();
      jpeg_read_scanlines(&info, &line, 1);
      for (std::size_t x = 0; x < words.size(); ++x) {
        const std::uint8_t* p = row.data() + x * info.output_components;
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
        words[x] = word(255, r, g, b);
      }
      sink.add(words.data());
    }
    jpeg_finish_decompress(&info);
    return true;
  }
};

// libpng's own row reader, with its transforms making every colour type and depth 8-bit RGBA,
// so that rows can be reduced as they come. Errors arrive by longjmp, so all state is on the
// heap, as for the JPEG jobs.
struct PngDecoder {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::string* bytes = nullptr;
  std::size_t offset = 0;
  RowSink sink;
  std::vector<std::uint8_t> rows;  // one row, or every row of an interlaced picture
  std::vector<std::uint32_t> words;

  ~PngDecoder() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }

  static void read(png_structp png, png_bytep out, png_size_t length) {
    auto* self = static_cast<PngDecoder*>(png_get_io_ptr(png));
    if (length > self->bytes->size() - self->offset) png_error(png, "cut short");
    std::memcpy(out, self->bytes->data() + self->offset, length);
    self->offset += length;
  }
  [[noreturn]] static void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
  static void quiet(png_structp, png_const_charp) {}

  // Premultiplied words of a row of RGBA bytes.
  void toWords(const std::uint8_t* p) {
    for (auto& w : words) {
      const unsigned a = p[3];
      w = a == 255 ? word(a, p[0], p[1], p[2])
                   : word(a, premultiply(p[0], a), premultiply(p[1], a), premultiply(p[2], a));
      p += 4;
    }
  }

  bool run(const std::string& data, int toWidth, int toHeight) {
    bytes = &data;
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    if (!png) return false;
    info = png_create_info_struct(png);
    if (!info) return false;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, this, read);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!sizeAcceptable(width, height)) return false;
    const int colorType = png_get_color_type(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
      png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    if (png_get_rowbytes(png, info) != rowBytes) return false;
    const auto [w, h] = targetSize(width, height, toWidth, toHeight);
    sink.start(static_cast<int>(width), static_cast<int>(height), w, h);
    words.resize(width);
    if (passes == 1) {
      rows.resize(rowBytes);
      for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, rows.data(), nullptr);
        toWords(rows.data());
        sink.add(words.data());
      }
    } else {
      // Each pass adds pixels all over the picture: it is held whole until the last one.
      rows.resize(rowBytes * height);
      for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, &rows[y * rowBytes], nullptr);
      for (png_uint_32 y = 0; y < height; ++y) {
        toWords(&rows[y * rowBytes]);
        sink.add(words.data());
      }
      std::vector<std::uint8_t>().swap(rows);
    }
    // The end too, so that a stream cut short after its last row is refused.
    png_read_end(png, nullptr);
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
  return looksLikePng(bytes) ? decodeToSize(bytes, 0, 0) : std::nullopt;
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
  return looksLikeJpeg(bytes) ? decodeToSize(bytes, 0, 0) : std::nullopt;
}

std::optional<PixelBuffer> ImageCodec::decodeToSize(const std::string& bytes, int width,
                                                    int height) {
  if (looksLikePng(bytes)) {
    auto decoder = std::make_unique<PngDecoder>();
    if (!decoder->run(bytes, width, height)) return std::nullopt;
    return decoder->sink.take();
  }
  if (looksLikeJpeg(bytes)) {
    auto decoder = std::make_unique<JpegDecoder>();
    if (!decoder->run(bytes, width, height)) return std::nullopt;
    return decoder->sink.take();
  }
  return std::nullopt;
}

std::optional<Size> ImageCodec::pixelSize(const std::string& bytes) {
  if (looksLikePng(bytes)) return pngPixelSize(bytes);
  if (looksLikeJpeg(bytes)) return jpegPixelSize(bytes);
  return std::nullopt;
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
