#include "platform/ui/CameraPreviewLayer.h"

#include "platform/graphics/BitmapContext.h"
#include "platform/services/camera/CaptureSession.h"

namespace platform {

std::shared_ptr<CameraPreviewLayer> CameraPreviewLayer::make(
    std::shared_ptr<CaptureSession> session) {
  return std::make_shared<CameraPreviewLayer>(CaptureVideoPreviewLayer::make(std::move(session)));
}

CameraPreviewLayer::CameraPreviewLayer(std::shared_ptr<CaptureVideoPreviewLayer> preview)
    : preview_(std::move(preview)) {}

void CameraPreviewLayer::setPreviewFrame(const Rect& frame) {
  setFrame(frame);
  preview_->setFrame(frame);
}

void CameraPreviewLayer::drawContent(BitmapContext& context) const {
  context.fillRect(bounds(), Color::black());
}

}  // namespace platform
