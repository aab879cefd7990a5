#include "platform/services/camera/CaptureSession.h"

#include <algorithm>

#include "platform/services/ServiceRecorder.h"
#include "platform/services/camera/CaptureDevice.h"
#include "platform/services/camera/CaptureDeviceInput.h"
#include "platform/services/camera/CaptureMetadataOutput.h"

namespace platform {

struct CaptureSession::Registry {
  std::vector<std::weak_ptr<CaptureSession>> running;

  // The one registry: the function's own reference goes at exit, the sessions' stay.
  static const std::shared_ptr<Registry>& shared() {
    static const auto registry = std::make_shared<Registry>();
    return registry;
  }
};

CaptureSession::CaptureSession() : registry_(Registry::shared()) {}

std::shared_ptr<CaptureSession> CaptureSession::make() {
  return std::shared_ptr<CaptureSession>(new CaptureSession());
}

CaptureSession::~CaptureSession() { forget(); }

void CaptureSession::forget() {
  auto& sessions = registry_->running;
  sessions.erase(std::remove_if(sessions.begin(), sessions.end(),
                                [this](const auto& weak) {
                                  auto other = weak.lock();
                                  return !other || other.get() == this;
                                }),
                 sessions.end());
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
  return input && std::find(inputs_.begin(), inputs_.end(), input) == inputs_.end();
}

void CaptureSession::addInput(std::shared_ptr<CaptureDeviceInput> input) {
  if (!canAddInput(input)) return;
  inputs_.push_back(std::move(input));
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureMetadataOutput>& output) const {
  return output && output->session_.expired();
}

void CaptureSession::addOutput(std::shared_ptr<CaptureMetadataOutput> output) {
  if (!canAddOutput(output)) return;
  output->session_ = weak_from_this();
  outputs_.push_back(std::move(output));
}

void CaptureSession::startRunning() {
  ServiceRecorder::shared().record(CaptureDevice::kService, "startRunning",
                                   {{"preset", preset_}, {"inputs", inputs_.size()}});
  if (running_) return;
  running_ = true;
  registry_->running.push_back(weak_from_this());
}

void CaptureSession::stopRunning() {
  ServiceRecorder::shared().record(CaptureDevice::kService, "stopRunning");
  running_ = false;
  forget();
}

std::vector<std::shared_ptr<CaptureSession>> CaptureSession::runningSessions() {
  std::vector<std::shared_ptr<CaptureSession>> sessions;
  for (const auto& weak : Registry::shared()->running)
    if (auto session = weak.lock(); session && session->running_) sessions.push_back(session);
  return sessions;
}

}  // namespace platform
