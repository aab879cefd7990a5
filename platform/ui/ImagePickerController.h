#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"

namespace platform {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

// The media type of still pictures.
inline constexpr const char* kMediaTypeImage = "public.image";

// What the picker hands back for a picked picture.
struct ImagePickerMediaInfo {
  std::string mediaType;
  ImagePtr originalImage;
  // Only when editing is allowed: the square the player kept.
  ImagePtr editedImage;
  // The kept square in the original's pixels.
  std::optional<Rect> cropRect;
};

// The picker's delegate is the delegate of its navigation stack too. Without answers of its
// own, the picker goes away when a picture is picked or the player cancels.
class ImagePickerControllerDelegate : public NavigationControllerDelegate {
 public:
  virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                  const ImagePickerMediaInfo& info);
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

// The system's picture picker over the photo library or the camera, presented modally. There
// are no photos or camera frames here: either source shows one picture, the PNG or JPEG file
// named by the setting "picker.picture" (a built-in picture when it is unset or unreadable),
// which the player takes with "选取" (library) or "拍照" (camera), or leaves with "取消". With
// editing allowed the kept part is the picture's centred square, as the edit step proposes.
// Whether the camera is a source is the setting "camera.present" (see CaptureDevice).
class ImagePickerController : public NavigationController {
 public:
  static constexpr const char* kPictureSetting = "picker.picture";
  static constexpr const char* kChooseTitle = "选取";
  static constexpr const char* kShootTitle = "拍照";
  static constexpr const char* kCancelTitle = "取消";
  static constexpr const char* kLibraryTitle = "照片";
  static constexpr const char* kCameraTitle = "相机";

  ImagePickerController();

  static bool isSourceTypeAvailable(ImagePickerSourceType type);
  // The picture the sources show now.
  static ImagePtr currentPicture();

  ImagePickerSourceType sourceType() const { return sourceType_; }
  // A source that is not available is refused with a log line (a phone throws).
  void setSourceType(ImagePickerSourceType type);
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
  const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
  void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
  void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate);
  std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }

  // The player's side: picks `image` (or the picture shown) and hands it to the delegate;
  // leaves without a picture.
  void pickImage(ImagePtr image = nullptr);
  void cancel();

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

 private:
  class SourcePage;

  ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
  bool allowsEditing_ = false;
  std::vector<std::string> mediaTypes_{kMediaTypeImage};
  std::weak_ptr<ImagePickerControllerDelegate> delegate_;
  std::shared_ptr<SourcePage> page_;
  bool shownOnce_ = false;
};

}  // namespace platform
