#include "platform/graphics/Image.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "platform/foundation/Device.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PictureBudget.h"

namespace platform {

namespace fs = std::filesystem;

PixelBuffer PixelBuffer::make(int width, int height) {
  PixelBuffer buffer;
  buffer.width = std::max(width, 0);
  buffer.height = std::max(height, 0);
  buffer.stride = buffer.width * 4;
  buffer.data.assign(static_cast<std::size_t>(buffer.stride) * buffer.height, 0);
  return buffer;
}

bool PixelBuffer::isConsistent() const {
  if (width < 0 || height < 0 || stride < 0) return false;
  if (width == 0 || height == 0) return true;
  return stride >= width * 4 && stride % 4 == 0 &&
         data.size() >= static_cast<std::size_t>(stride) * height;
}

std::uint32_t PixelBuffer::pixel(int x, int y) const {
  std::uint32_t v;
  std::memcpy(&v, data.data() + static_cast<std::size_t>(y) * stride + x * 4, 4);
  return v;
}

void PixelBuffer::setPixel(int x, int y, std::uint32_t argb) {
  std::memcpy(data.data() + static_cast<std::size_t>(y) * stride + x * 4, &argb, 4);
}

Color PixelBuffer::colorAt(int x, int y) const {
  std::uint32_t p = pixel(x, y);
  double a = (p >> 24) / 255.0;
  if (a == 0) return Color::clear();
  auto channel = [&](int shift) { return std::min(1.0, ((p >> shift) & 0xff) / 255.0 / a); };
  return {channel(16), channel(8), channel(0), a};
}

PictureName splitPictureName(const std::string& name) {
  PictureName parts;
  parts.stem = name;
  for (const char* ext : {".png", ".jpg", ".jpeg"}) {
    std::string e = ext;
    if (parts.stem.size() > e.size() && parts.stem.ends_with(e)) {
      parts.extension = e;
      parts.stem.resize(parts.stem.size() - e.size());
      break;
    }
  }
  for (int s = 1; s <= 3; ++s) {
    std::string suffix = "@" + std::to_string(s) + "x";
    if (parts.stem.ends_with(suffix)) parts.scale = s;
  }
  return parts;
}

namespace {

// A name must name something inside the resources folder.
bool staysInside(const std::string& name) {
  fs::path p(name);
  if (name.empty() || p.is_absolute()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

// Scales to try, best for the screen first: the screen's own, then sharper, then softer.
std::vector<int> scaleOrder(double screenScale) {
  int own = std::clamp(static_cast<int>(std::lround(screenScale)), 1, 3);
  std::vector<int> order{own};
  for (int s = own + 1; s <= 3; ++s) order.push_back(s);
  for (int s = own - 1; s >= 1; --s) order.push_back(s);
  return order;
}

ImagePtr loadFile(const fs::path& path, const std::string& name, double scale) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return nullptr;
  auto bytes = readFile(path);
  if (!bytes) return nullptr;
  // The header alone, under the decoders' size limit: a picture too large to decode is missing
  // now rather than empty when first drawn.
  auto pixelSize = ImageCodec::pixelSize(*bytes);
  if (!pixelSize) {
    log("graphics: " + path.string() + " is neither a readable PNG nor JPEG");
    return nullptr;
  }
  return Image::decodedOnUse(name, std::move(*bytes), *pixelSize, scale);
}

const PixelBuffer& noPixels() {
  static const PixelBuffer none;
  return none;
}

bool drawable(const PixelBuffer& pixels) { return !pixels.isEmpty() && pixels.isConsistent(); }

ImagePtr findNamed(const std::string& name) {
  if (!staysInside(name)) return nullptr;
  fs::path dir = Sandbox::resources();
  PictureName parts = splitPictureName(name);
  std::vector<std::string> extensions;
  if (parts.extension.empty())
    extensions = {".png", ".jpg"};
  else
    extensions = {parts.extension};
  if (parts.scale) {
    for (const auto& ext : extensions)
      if (auto image = loadFile(dir / (parts.stem + ext), name, parts.scale)) return image;
    return nullptr;
  }
  for (const auto& ext : extensions) {
    for (int s : scaleOrder(Device::screenScale())) {
      std::string file = parts.stem + (s == 1 ? "" : "@" + std::to_string(s) + "x") + ext;
      if (auto image = loadFile(dir / file, name, s)) return image;
    }
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<Image> Image::named(const std::string& name) {
  // Keyed by folder and screen scale too, so that a changed setting never serves a stale picture.
  static std::unordered_map<std::string, ImagePtr> cache;
  std::string key =
      Sandbox::resources().string() + '\n' + std::to_string(Device::screenScale()) + '\n' + name;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  ImagePtr image = findNamed(name);
  if (!image) return emptyNamed(name);
  cache.emplace(key, image);
  return image;
}

std::shared_ptr<Image> Image::emptyNamed(const std::string& name) {
  return std::make_shared<Image>(name, PixelBuffer{}, 1.0);
}

Image::Image(std::string name, PixelBuffer pixels, double scale)
    : name_(std::move(name)),
      pixels_(std::make_shared<const PixelBuffer>(std::move(pixels))),
      scale_(scale) {}

// The encoded bytes of a picture decoded on use, and what has been learnt by decoding them.
// Pixels decoded for drawing live in the budget, under this source's address.
struct Image::Source {
  std::string bytes;
  Size pixelSize;
  std::mutex mutex;
  std::shared_ptr<const PixelBuffer> whole;  // once pixels() has been asked for
  std::atomic<bool> failed{false};
  std::atomic<bool> decoded{false};  // some decode succeeded
  // Held so that the budget outlives the source, whenever the source goes.
  std::shared_ptr<PictureBudget> budget = PictureBudget::shared();

  ~Source() { budget->forget(this); }

  // Decodes to width x height (0 x 0: whole), noting whether it worked.
  std::optional<PixelBuffer> decode(const std::string& name, int width, int height) {
    auto out = ImageCodec::decodeToSize(bytes, width, height);
    if (!out) {
      if (!failed) log("graphics: the picture " + name + " does not decode");
      failed = true;
    } else {
      decoded = true;
    }
    return out;
  }

  const PixelBuffer& decodeWhole(const std::string& name) {
    std::lock_guard lock(mutex);
    if (!whole) {
      auto out = failed ? std::nullopt : decode(name, 0, 0);
      whole = std::make_shared<const PixelBuffer>(out ? std::move(*out) : PixelBuffer{});
      // Drawing takes the whole picture from now on; the bytes have served.
      budget->forget(this);
      std::string().swap(bytes);
    }
    return *whole;
  }

  std::shared_ptr<const PixelBuffer> decodeToDraw(const std::string& name, Size device) {
    std::lock_guard lock(mutex);
    if (whole) return whole;
    if (failed) return nullptr;
    auto side = [](double asked, double own) {
      const double rounded = std::ceil(asked - 1e-6);
      return static_cast<int>(std::clamp(rounded, 1.0, own));
    };
    const int width = side(device.width, pixelSize.width);
    const int height = side(device.height, pixelSize.height);
    if (auto kept = budget->find(this, width, height)) return kept;
    auto out = decode(name, width, height);
    if (!out) return nullptr;
    auto pixels = std::make_shared<const PixelBuffer>(std::move(*out));
    budget->keep(this, pixels);
    return pixels;
  }

  bool isEmpty(const std::string& name) {
    {
      std::lock_guard lock(mutex);
      if (whole) return !drawable(*whole);
    }
    if (failed) return true;
    if (decoded) return false;
    // The smallest decode reads every byte, and so finds every fault, holding one pixel.
    std::lock_guard lock(mutex);
    return !decode(name, 1, 1);
  }
};

std::shared_ptr<Image> Image::decodedOnUse(std::string name, std::string bytes, Size pixelSize,
                                           double scale) {
  auto image = std::make_shared<Image>(std::move(name), PixelBuffer{}, scale > 0 ? scale : 1.0);
  image->pixels_ = nullptr;
  image->source_ = std::make_shared<Source>();
  image->source_->bytes = std::move(bytes);
  image->source_->pixelSize = pixelSize;
  return image;
}

std::shared_ptr<Image> Image::fromDataOnUse(std::string bytes, double scale) {
  auto pixelSize = ImageCodec::pixelSize(bytes);
  if (!pixelSize) return nullptr;
  return decodedOnUse("", std::move(bytes), *pixelSize, scale);
}

bool Image::isEmpty() const {
  if (source_) return source_->isEmpty(name_);
  return !drawable(pixels());
}

bool Image::isKnownEmpty() const { return source_ ? source_->failed.load() : isEmpty(); }

const PixelBuffer& Image::pixels() const {
  if (source_) return source_->decodeWhole(name_);
  return pixels_ ? *pixels_ : noPixels();
}

std::shared_ptr<const PixelBuffer> Image::pixelsToDraw(Size devicePixels) const {
  if (source_) return source_->decodeToDraw(name_, devicePixels);
  return pixels_;
}

std::size_t Image::memoryCost() const {
  if (!source_) return pixels().data.size();
  std::lock_guard lock(source_->mutex);
  return source_->bytes.size() + (source_->whole ? source_->whole->data.size() : 0);
}

std::shared_ptr<Image> Image::fromPixels(PixelBuffer pixels, double scale) {
  if (pixels.width < 0 || pixels.height < 0) throw std::invalid_argument("negative picture size");
  if (pixels.width == 0 || pixels.height == 0) {
    pixels = PixelBuffer{};
  } else {
    if (pixels.stride == 0) pixels.stride = pixels.width * 4;
    if (pixels.stride < pixels.width * 4 ||
        pixels.data.size() < static_cast<std::size_t>(pixels.stride) * pixels.height)
      throw std::invalid_argument("pixel buffer smaller than its size");
    if (pixels.stride % 4 != 0) {
      // Cairo wants whole words per row.
      PixelBuffer packed = PixelBuffer::make(pixels.width, pixels.height);
      for (int y = 0; y < pixels.height; ++y)
        std::memcpy(packed.data.data() + static_cast<std::size_t>(y) * packed.stride,
                    pixels.data.data() + static_cast<std::size_t>(y) * pixels.stride,
                    static_cast<std::size_t>(packed.stride));
      pixels = std::move(packed);
    }
  }
  return std::make_shared<Image>("", std::move(pixels), scale > 0 ? scale : 1.0);
}

std::shared_ptr<Image> Image::fromData(const std::string& bytes, double scale) {
  std::optional<PixelBuffer> pixels;
  if (ImageCodec::looksLikePng(bytes))
    pixels = ImageCodec::decodePng(bytes);
  else if (ImageCodec::looksLikeJpeg(bytes))
    pixels = ImageCodec::decodeJpeg(bytes);
  if (!pixels) return nullptr;
  return std::make_shared<Image>("", std::move(*pixels), scale > 0 ? scale : 1.0);
}

Size Image::size() const {
  if (source_) return {source_->pixelSize.width / scale_, source_->pixelSize.height / scale_};
  const PixelBuffer& p = pixels();
  return {p.width / scale_, p.height / scale_};
}

std::string Image::pngData() const {
  return isEmpty() ? std::string() : ImageCodec::encodePng(pixels());
}

std::string Image::jpegData(double quality) const {
  return isEmpty() ? std::string() : ImageCodec::encodeJpeg(pixels(), quality);
}

std::shared_ptr<Image> Image::cropped(const Rect& pixelRect) const {
  if (isEmpty()) return nullptr;
  const PixelBuffer& pixels = this->pixels();
  double x0 = std::floor(pixelRect.minX()), y0 = std::floor(pixelRect.minY());
  double x1 = std::ceil(pixelRect.maxX()), y1 = std::ceil(pixelRect.maxY());
  Rect cut = Rect(x0, y0, x1 - x0, y1 - y0).intersection(Rect(0, 0, pixels.width, pixels.height));
  if (cut.isEmpty()) return nullptr;
  int left = static_cast<int>(cut.x()), top = static_cast<int>(cut.y());
  PixelBuffer out =
      PixelBuffer::make(static_cast<int>(cut.width()), static_cast<int>(cut.height()));
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.data.data() + static_cast<std::size_t>(y) * out.stride,
                pixels.data.data() + static_cast<std::size_t>(top + y) * pixels.stride + left * 4,
                static_cast<std::size_t>(out.stride));
  return std::make_shared<Image>("", std::move(out), 1.0);
}

std::shared_ptr<Image> Image::stretchableImage(double leftCapWidth, double topCapHeight) const {
  auto out = std::make_shared<Image>(*this);
  const Size s = size();
  const double left = std::floor(std::max(0.0, leftCapWidth));
  const double top = std::floor(std::max(0.0, topCapHeight));
  EdgeInsets caps;
  if (left > 0 && left + 1 <= s.width) {
    caps.left = left;
    caps.right = s.width - left - 1;
  }
  if (top > 0 && top + 1 <= s.height) {
    caps.top = top;
    caps.bottom = s.height - top - 1;
  }
  out->capInsets_ = caps;
  return out;
}

std::shared_ptr<Image> Image::scaledTo(Size size, double scale) const {
  BitmapContext context(size, scale);
  context.drawImage(*this, Rect({0, 0}, size));
  return context.makeImage();
}

}  // namespace platform
