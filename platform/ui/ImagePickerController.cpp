#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "platform/foundation/Device.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/camera/CaptureDevice.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationItem.h"

namespace platform {

namespace {

constexpr const char* kBuiltInPictureName = "picker-picture";
constexpr int kBuiltInWidth = 640;
constexpr int kBuiltInHeight = 480;
constexpr double kToolbarHeight = 60;

// Sky over a field: a landscape picture whose centred square differs from the whole.
ImagePtr builtInPicture() {
  auto pixels = PixelBuffer::make(kBuiltInWidth, kBuiltInHeight);
  for (int y = 0; y < kBuiltInHeight; ++y)
    for (int x = 0; x < kBuiltInWidth; ++x) {
      std::uint32_t colour = y < kBuiltInHeight / 2 ? 0xFF4A90D9u : 0xFF5AA447u;
      if (x < kBuiltInWidth / 8 || x >= kBuiltInWidth * 7 / 8) colour = 0xFF8A5A2Bu;
      pixels.setPixel(x, y, colour);
    }
  return std::make_shared<Image>(kBuiltInPictureName, std::move(pixels), 1.0);
}

}  // namespace

void ImagePickerControllerDelegate::imagePickerControllerDidFinishPickingMediaWithInfo(
    ImagePickerController& picker, const ImagePickerMediaInfo&) {
  picker.dismissViewController(true);
}

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
  picker.dismissViewController(true);
}

// The one page of either source: the picture, the button that takes it, and "取消".
class ImagePickerController::SourcePage : public ViewController {
 public:
  void viewDidLoad() override {
    view()->setBackgroundColor(Color::black());
    const double width = Device::screenWidth();
    const double height =
        Device::screenHeight() - NavigationBar::kStatusBarHeight - NavigationBar::kHeight;
    picture_ = make<ImageView>(Rect(0, 0, width, height - kToolbarHeight));
    picture_->setContentMode(ContentMode::ScaleAspectFit);
    view()->addSubview(picture_);
    take_ = make<Button>(Rect(width / 2 - 40, height - kToolbarHeight + 10, 80, 40));
    take_->setTitleColor(Color::whiteColor());
    std::weak_ptr<SourcePage> weak = sharedAs<SourcePage>();
    take_->addTarget(kControlEventTouchUpInside, [weak](Control&) {
      auto self = weak.lock();
      if (auto* picker = self ? self->picker() : nullptr)
        picker->pickImage(self->picture_->image());
    });
    view()->addSubview(take_);
    navigationItem()->setRightBarButtonItem(std::make_shared<BarButtonItem>(
        kCancelTitle, BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
          auto self = weak.lock();
          if (auto* picker = self ? self->picker() : nullptr) picker->cancel();
        }));
  }

  void viewWillAppear(bool) override {
    const bool camera = picker() && picker()->sourceType() == ImagePickerSourceType::Camera;
    navigationItem()->setTitle(camera ? kCameraTitle : kLibraryTitle);
    take_->setTitle(camera ? kShootTitle : kChooseTitle);
    picture_->setImage(currentPicture());
  }

 private:
  ImagePickerController* picker() const {
    return dynamic_cast<ImagePickerController*>(parentViewController());
  }

  std::shared_ptr<ImageView> picture_;
  std::shared_ptr<Button> take_;
};

ImagePickerController::ImagePickerController() : NavigationController(make<SourcePage>()) {
  page_ = std::static_pointer_cast<SourcePage>(viewControllers().front());
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
  if (type == ImagePickerSourceType::Camera)
    return ServiceSettings::shared().flag(CaptureDevice::kPresentSetting, true);
  return true;
}

ImagePtr ImagePickerController::currentPicture() {
  const std::string file = ServiceSettings::shared().text(kPictureSetting, "");
  if (file.empty()) return builtInPicture();
  auto bytes = readFile(file);
  auto image = bytes ? Image::fromData(*bytes) : nullptr;
  if (!image || image->isEmpty()) {
    log("The picture picker cannot read " + file + "; it shows its own picture");
    return builtInPicture();
  }
  return std::make_shared<Image>(std::filesystem::path(file).filename().string(), image->pixels(),
                                 image->scale());
}

void ImagePickerController::setSourceType(ImagePickerSourceType type) {
  if (!isSourceTypeAvailable(type)) {
    log("The picture picker has no camera to take pictures with");
    return;
  }
  sourceType_ = type;
}

void ImagePickerController::setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) {
  delegate_ = delegate;
  NavigationController::setDelegate(std::move(delegate));
}

void ImagePickerController::pickImage(ImagePtr image) {
  if (!image) image = currentPicture();
  ImagePickerMediaInfo info;
  info.mediaType = kMediaTypeImage;
  info.originalImage = image;
  if (allowsEditing_ && !image->isEmpty()) {
    const auto& pixels = image->pixels();
    const int side = std::min(pixels.width, pixels.height);
    const Rect square((pixels.width - side) / 2, (pixels.height - side) / 2, side, side);
    info.editedImage = image->cropped(square);
    info.cropRect = square;
  }
  auto keep = sharedAs<ImagePickerController>();
  if (auto d = delegate_.lock())
    d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
  else
    dismissViewController(true);
}

void ImagePickerController::cancel() {
  auto keep = sharedAs<ImagePickerController>();
  if (auto d = delegate_.lock())
    d->imagePickerControllerDidCancel(*this);
  else
    dismissViewController(true);
}

// A stack that comes on screen shows its first page: the delegate hears of it as of any other.
void ImagePickerController::viewWillAppear(bool animated) {
  NavigationController::viewWillAppear(animated);
  if (auto d = delegate_.lock(); d && !shownOnce_)
    d->willShowViewController(*this, *page_, animated);
}

void ImagePickerController::viewDidAppear(bool animated) {
  NavigationController::viewDidAppear(animated);
  if (auto d = delegate_.lock(); d && !shownOnce_)
    d->didShowViewController(*this, *page_, animated);
  shownOnce_ = true;
}

}  // namespace platform
