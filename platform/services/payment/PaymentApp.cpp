#include "platform/services/payment/PaymentApp.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/services/ApplicationLink.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"

namespace platform {

namespace {
constexpr std::string_view kResultPath = "://safepay/?";
}

PaymentApp& PaymentApp::shared() {
  static PaymentApp app;
  return app;
}

void PaymentApp::payOrder(const std::string& orderString, const std::string& fromScheme,
                          Callback callback) {
  ServiceRecorder::shared().record(kService, "payOrder",
                                   {{"order", orderString}, {"scheme", fromScheme}});
  orders_.push_back(orderString);
  // The payment app takes over the screen: an order still waiting there is abandoned.
  std::uint64_t id = nextId_++;
  pending_ = Pending{id, orderString, fromScheme, std::move(callback)};
  lastScheme_ = fromScheme;
  const auto& settings = ServiceSettings::shared();
  if (!settings.flag(kAutoAnswerSetting, true)) return;
  dispatchAfter(settings.number(kAnswerDelaySetting, 0), [this, id] {
    if (pending_ && pending_->id == id) finish();
  });
}

std::optional<std::string> PaymentApp::pendingOrder() const {
  if (!pending_) return std::nullopt;
  return pending_->order;
}

void PaymentApp::finish() { finish(ServiceSettings::shared().text(kResultStatusSetting, "9000")); }

void PaymentApp::finish(const std::string& resultStatus) {
  if (!pending_) return;
  Pending order = std::move(*pending_);
  pending_.reset();
  const auto& settings = ServiceSettings::shared();
  nlohmann::json result = {{"resultStatus", resultStatus},
                           {"memo", settings.text(kMemoSetting, "")},
                           {"result", settings.text(kResultSetting, "")}};
  auto road = settings.text(kReturnRoadSetting, "callback");
  ServiceRecorder::shared().record(kService, "answer", {{"result", result}, {"road", road}});

  if (road == "url") {
    auto url = resultURL(order.scheme, result);
    dispatchMain([url] {
      auto app = ApplicationLink::current();
      if (!app) {
        log("payment: no application to return to; the result is lost");
        return;
      }
      app->openURL(url, kSourceApplication);
    });
    return;
  }
  dispatchMain([callback = std::move(order.callback), result] {
    if (callback) callback(result);
  });
}

std::string PaymentApp::resultURL(const std::string& scheme, const nlohmann::json& result) {
  return scheme + std::string(kResultPath) + percentEncode(result.dump(), kUrlAlphanumeric);
}

bool PaymentApp::processOrderWithPaymentResult(const std::string& url, Callback callback) {
  ServiceRecorder::shared().record(kService, "processOrderWithPaymentResult", {{"url", url}});
  auto prefix = lastScheme_ + std::string(kResultPath);
  if (lastScheme_.empty() || !startsWith(url, prefix)) return false;
  auto text = percentDecode(std::string_view(url).substr(prefix.size()));
  if (!text) return false;
  auto parsed = parseJson(*text);
  if (!parsed || !parsed->is_object() || !parsed->contains("resultStatus") ||
      !(*parsed)["resultStatus"].is_string())
    return false;
  dispatchMain([callback = std::move(callback), result = std::move(*parsed)] {
    if (callback) callback(result);
  });
  return true;
}

}  // namespace platform
