#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class CaptureDeviceInput;
class CaptureMetadataOutput;

inline constexpr const char* kCaptureSessionPresetHigh = "High";

// A camera session: inputs, metadata outputs, running or not. While it runs, every picture or
// code shown to the camera (Camera) reaches its outputs.
class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  static std::shared_ptr<CaptureSession> make();
  ~CaptureSession();

  void setSessionPreset(const std::string& preset) { preset_ = preset; }
  const std::string& sessionPreset() const { return preset_; }

  bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
  void addInput(std::shared_ptr<CaptureDeviceInput> input);
  bool canAddOutput(const std::shared_ptr<CaptureMetadataOutput>& output) const;
  void addOutput(std::shared_ptr<CaptureMetadataOutput> output);
  bool hasCameraInput() const { return !inputs_.empty(); }
  const std::vector<std::shared_ptr<CaptureMetadataOutput>>& outputs() const { return outputs_; }

  void startRunning();
  void stopRunning();
  bool isRunning() const { return running_; }

  // Sessions running now, oldest first.
  static std::vector<std::shared_ptr<CaptureSession>> runningSessions();

 private:
  struct Registry;
  CaptureSession();
  void forget();

  // Held by every session, so that a session destroyed late at exit still finds it.
  std::shared_ptr<Registry> registry_;

  std::string preset_;
  std::vector<std::shared_ptr<CaptureDeviceInput>> inputs_;
  std::vector<std::shared_ptr<CaptureMetadataOutput>> outputs_;
  bool running_ = false;
};

}  // namespace platform
