#include "platform/services/camera/Camera.h"

#include <algorithm>

#include "platform/graphics/BitmapContext.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/camera/CaptureDevice.h"
#include "platform/services/camera/CaptureMetadataOutput.h"
#include "platform/services/camera/CaptureSession.h"

namespace platform {

bool Camera::showPicture(const ImagePtr& picture) {
  if (!picture || picture->isEmpty()) return false;
  ServiceRecorder::shared().record(
      CaptureDevice::kService, "showPicture",
      {{"width", picture->pixels().width}, {"height", picture->pixels().height}});
  bool reported = false;
  for (const auto& session : CaptureSession::runningSessions()) {
    if (!session->hasCameraInput()) continue;
    for (const auto& output : session->outputs()) reported |= output->look(picture->pixels());
  }
  return reported;
}

bool Camera::showPictureData(const std::string& bytes) {
  auto picture = Image::fromData(bytes);
  return picture && showPicture(picture);
}

bool Camera::showPictureInBox(const ImagePtr& picture) {
  if (!picture || picture->isEmpty()) return false;
  ServiceRecorder::shared().record(
      CaptureDevice::kService, "showPictureInBox",
      {{"width", picture->pixels().width}, {"height", picture->pixels().height}});
  // A player keeps a little margin inside the box.
  constexpr double kFill = 0.8;
  const Size frame{kFrameWidth, kFrameHeight};
  const Size size = picture->size();
  bool reported = false;
  for (const auto& session : CaptureSession::runningSessions()) {
    if (!session->hasCameraInput()) continue;
    for (const auto& output : session->outputs()) {
      Rect area = output->pictureArea(kFrameWidth, kFrameHeight);
      double scale = kFill * std::min(area.width() / size.width, area.height() / size.height);
      Size shown{size.width * scale, size.height * scale};
      Rect placed(area.midX() - shown.width / 2, area.midY() - shown.height / 2, shown.width,
                  shown.height);
      BitmapContext context(frame, 1, true);
      context.fillRect(Rect({0, 0}, frame), Color::whiteColor());
      context.drawImage(*picture, placed);
      reported |= output->look(context.makeImage()->pixels());
    }
  }
  return reported;
}

bool Camera::showCode(const std::string& text, const std::string& type) {
  ServiceRecorder::shared().record(CaptureDevice::kService, "showCode",
                                   {{"text", text}, {"type", type}});
  bool reported = false;
  for (const auto& session : CaptureSession::runningSessions()) {
    if (!session->hasCameraInput()) continue;
    for (const auto& output : session->outputs())
      reported |= output->look(MetadataObject{type, text, Rect(0, 0, 1, 1)});
  }
  return reported;
}

}  // namespace platform
