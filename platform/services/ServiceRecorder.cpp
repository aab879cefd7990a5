#include "platform/services/ServiceRecorder.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"

namespace platform {

ServiceRecorder& ServiceRecorder::shared() {
  static ServiceRecorder recorder;
  return recorder;
}

void ServiceRecorder::record(const std::string& service, const std::string& call,
                             nlohmann::json args) {
  // What a service is handed can come from outside (a push payload): printing it recurses.
  if (!jsonValueDepthWithin(args)) {
    log("services: " + service + " " + call + " arguments refused: " + jsonTooDeepReason());
    args = {{"refused", jsonTooDeepReason()}};
  }
  ServiceCall entry{service, call, std::move(args), RunLoop::main().now()};
  nlohmann::json line = {
      {"time", entry.time}, {"service", service}, {"call", call}, {"args", entry.args}};
  calls_.push_back(std::move(entry));

  auto file = logFile(service);
  if (!appendToFile(file,
                    line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n'))
    log("services: cannot append to " + file.string());
}

std::vector<ServiceCall> ServiceRecorder::calls(std::string_view service,
                                                std::string_view call) const {
  std::vector<ServiceCall> found;
  for (const auto& entry : calls_) {
    if (!service.empty() && entry.service != service) continue;
    if (!call.empty() && entry.call != call) continue;
    found.push_back(entry);
  }
  return found;
}

void ServiceRecorder::clear() { calls_.clear(); }

std::filesystem::path ServiceRecorder::logFile(const std::string& service) {
  return Sandbox::library() / "Services" / (service + ".jsonl");
}

std::string ServiceRecorder::hidden(std::string_view secret) {
  if (secret.empty()) return "";
  return "<hidden>";
}

}  // namespace platform
