#include "platform/services/payment/PaymentApp.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/net/HttpClient.h"
#include "platform/services/ApplicationLink.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"

namespace platform {

namespace {
constexpr std::string_view kResultPath = "://safepay/?";
constexpr double kNotifyTimeoutSeconds = 10;
}  // namespace

bool PaymentApp::givesResultStatus(const std::string& code) {
  for (const auto& status : kResultStatuses)
    if (code == status.code) return true;
  return false;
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

void PaymentApp::finish() {
  finish(ServiceSettings::shared().text(kResultStatusSetting, kPaidStatus));
}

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
  if (resultStatus != kPaidStatus) {
    answer(std::move(order), result, road);
    return;
  }
  auto shared = std::make_shared<Pending>(std::move(order));
  notifyMerchant(*shared, [shared, result, road] { answer(std::move(*shared), result, road); });
}

void PaymentApp::answer(Pending order, const nlohmann::json& result, const std::string& road) {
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

void PaymentApp::notifyMerchant(const Pending& order, std::function<void()> then) {
  auto url = orderField(order.order, "notify_url");
  auto tradeNo = orderField(order.order, "out_trade_no");
  if (!url || !tradeNo || !(startsWith(*url, "http://") || startsWith(*url, "https://"))) {
    then();
    return;
  }
  HttpRequest request;
  request.method = HttpRequest::Method::Post;
  request.url = *url;
  request.params = {
      {"out_trade_no", *tradeNo},
      {"trade_no", formatString("PAY%llu", static_cast<unsigned long long>(order.id))},
      {"total_fee", orderField(order.order, "total_fee").value_or("")},
      {"trade_status", "TRADE_SUCCESS"},
      {"sign", orderField(order.order, "sign").value_or("")}};
  request.timeoutSeconds = kNotifyTimeoutSeconds;
  HttpClient::shared().send(std::move(request), [url = *url, then](const HttpResult& reply) {
    std::string outcome = reply.ok() ? reply.response->body : reply.error;
    ServiceRecorder::shared().record(kService, "notify", {{"url", url}, {"reply", outcome}});
    if (!reply.ok() || reply.response->body != "success")
      log("payment: the merchant did not take the payment report: " + outcome);
    then();
  });
}

std::optional<std::string> PaymentApp::orderField(const std::string& orderString,
                                                  const std::string& name) {
  for (const auto& part : split(orderString, "&")) {
    auto equals = part.find('=');
    if (equals == std::string::npos || part.substr(0, equals) != name) continue;
    std::string value = part.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::nullopt;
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
