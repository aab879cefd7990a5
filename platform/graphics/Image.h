#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform {

// Pixels in premultiplied ARGB32, native endian (Cairo's CAIRO_FORMAT_ARGB32), row by row.
// On a little-endian machine a pixel's bytes lie in memory as blue, green, red, alpha.
struct PixelBuffer {
  int width = 0, height = 0;
  int stride = 0;  // bytes per row
  std::vector<std::uint8_t> data;

  // A transparent buffer of the size, rows packed (stride = width * 4).
  static PixelBuffer make(int width, int height);
  bool isEmpty() const { return width <= 0 || height <= 0; }
  // Rows of whole words, each at least `width` pixels long, all inside `data`.
  bool isConsistent() const;
  // The 32-bit word 0xAARRGGBB of the pixel, colour premultiplied.
  std::uint32_t pixel(int x, int y) const;
  void setPixel(int x, int y, std::uint32_t argb);
  // The pixel's colour with the alpha divided out.
  Color colorAt(int x, int y) const;
};

// A picture's name taken apart as Image::named reads it.
struct PictureName {
  std::string stem;       // "icons/back", or "icons/back@2x" when the name carries its scale
  std::string extension;  // ".png", ".jpg" or ".jpeg", or empty when the name has none
  int scale = 0;          // from an "@2x" the name itself carries
};
PictureName splitPictureName(const std::string& name);

// A picture: size in points, scale (pixels per point) and its pixels. A picture asked for by a
// name that no resource has is empty but keeps the name, so tests can still see which picture
// a screen shows. Pictures never change once made, so they are shared freely.
class Image {
 public:
  // From resources/ by name ("back.png", "back" -> back@2x.png / back@3x.png / back.png, best
  // for the screen scale first; ".jpg" when no ".png" is there). Pictures by name are cached.
  // A name reaching outside the resources folder ("..", absolute) finds nothing.
  static std::shared_ptr<Image> named(const std::string& name);
  // Throws std::invalid_argument when the buffer is smaller than its size and stride say.
  static std::shared_ptr<Image> fromPixels(PixelBuffer pixels, double scale = 1.0);
  // PNG or JPEG bytes, decoded whole now; nothing when they decode as neither.
  static std::shared_ptr<Image> fromData(const std::string& bytes, double scale = 1.0);
  // PNG or JPEG bytes read as far as their header, decoded on use (see decodedOnUse); nothing
  // when the header is neither or passes the decoders' size limit.
  static std::shared_ptr<Image> fromDataOnUse(std::string bytes, double scale = 1.0);
  static std::shared_ptr<Image> emptyNamed(const std::string& name);
  // A picture of pixelSize (from the header of its PNG or JPEG bytes) that keeps its bytes and
  // decodes them on use, as a phone's picture does when first drawn: a screen that builds pages
  // it never shows pays only for their headers. Drawn, it is decoded at most at the size it is
  // drawn, and those pixels count against the PictureBudget, which may drop them; pixels()
  // decodes it whole and keeps that. Bytes that fail to decode make an empty picture.
  static std::shared_ptr<Image> decodedOnUse(std::string name, std::string bytes, Size pixelSize,
                                             double scale);

  const std::string& name() const { return name_; }
  Size size() const;  // points
  double scale() const { return scale_; }
  // Empty, too, when made directly from a buffer that does not hold what its size says. A
  // picture decoded on use that no decode has tried yet is decoded once to find out, and keeps
  // nothing of it.
  bool isEmpty() const;
  // Empty as far as is known without decoding: a picture decoded on use has the pixels its
  // header promised until a decode finds otherwise. Describing and drawing a screen ask this,
  // not isEmpty, so that they decode nothing they do not draw.
  bool isKnownEmpty() const;
  // All the pixels, for work on the pixels themselves (cropping, filters, encoding, scanning):
  // a picture decoded on use is decoded whole and keeps them.
  const PixelBuffer& pixels() const;
  // The pixels to draw the picture into `devicePixels` (the drawn rectangle's size on the
  // bitmap): for a picture decoded on use at most that size, each side rounded up and no larger
  // than its own; otherwise all of them. Nothing when the picture does not decode.
  std::shared_ptr<const PixelBuffer> pixelsToDraw(Size devicePixels) const;
  // The bytes the picture itself holds: its pixels, or its encoded bytes and any whole decode
  // kept (pixels decoded for drawing count against the PictureBudget instead).
  std::size_t memoryCost() const;

  // PNG keeps the alpha; JPEG has none, so transparent parts come out black (as drawn over
  // black). Both give the empty text for an empty picture.
  std::string pngData() const;
  std::string jpegData(double quality) const;  // quality 0...1

  // The pixels inside `pixelRect` (made integral outward, then cut to the picture) as a new
  // picture of scale 1; nothing when the rectangle misses the picture.
  std::shared_ptr<Image> cropped(const Rect& pixelRect) const;
  // The picture drawn into the whole of `size` points at `scale`.
  std::shared_ptr<Image> scaledTo(Size size, double scale = 1.0) const;

  // The same picture made stretchable, as a phone's is from a left cap width and a top cap
  // height (points, whole numbers): drawn larger, its caps keep their size and only the one
  // point right of the left cap and below the top cap stretches. A cap of 0 (or one that leaves
  // no middle) lets the picture scale whole in that direction.
  std::shared_ptr<Image> stretchableImage(double leftCapWidth, double topCapHeight) const;
  // The caps of a stretchable picture (points), none for a plain one.
  const std::optional<EdgeInsets>& capInsets() const { return capInsets_; }

  Image() = default;
  Image(std::string name, PixelBuffer pixels, double scale);

 private:
  struct Source;

  std::string name_;
  std::shared_ptr<const PixelBuffer> pixels_;  // copies of the picture share them
  std::shared_ptr<Source> source_;             // the bytes behind a picture decoded on use
  double scale_ = 1.0;
  std::optional<EdgeInsets> capInsets_;
};

using ImagePtr = std::shared_ptr<Image>;

}  // namespace platform
