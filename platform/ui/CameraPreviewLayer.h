#pragma once

#include <memory>

#include "platform/graphics/Geometry.h"
#include "platform/services/camera/CaptureVideoPreviewLayer.h"
#include "platform/ui/Layer.h"

namespace platform {

class BitmapContext;
class CaptureSession;

// The camera's live picture as a layer of a view: it shows a capture session's preview
// (CaptureVideoPreviewLayer) and keeps what a screen sets on it. The stand-in camera films
// nothing, so the layer draws black, as a phone does before the first frame.
class CameraPreviewLayer : public Layer {
 public:
  // A layer over a new preview of the session.
  static std::shared_ptr<CameraPreviewLayer> make(std::shared_ptr<CaptureSession> session);
  explicit CameraPreviewLayer(std::shared_ptr<CaptureVideoPreviewLayer> preview);

  const std::shared_ptr<CaptureVideoPreviewLayer>& preview() const { return preview_; }
  const std::shared_ptr<CaptureSession>& session() const { return preview_->session(); }
  void setVideoGravity(VideoGravity gravity) { preview_->setVideoGravity(gravity); }
  VideoGravity videoGravity() const { return preview_->videoGravity(); }
  // The frame of the layer and of its preview.
  void setPreviewFrame(const Rect& frame);

  void drawContent(BitmapContext& context) const override;

 private:
  std::shared_ptr<CaptureVideoPreviewLayer> preview_;
};

}  // namespace platform
