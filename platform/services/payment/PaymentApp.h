#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace platform {

// The payment app. The application hands it a server-signed order string and its own URL
// scheme; the player pays (or not) in the payment app; the result dictionary ("resultStatus",
// "memo", "result") comes back either to the pay call's callback or, when the player returns
// through the application's URL scheme, as a URL to the application's open-URL entry, which
// hands it to processOrderWithPaymentResult. The order string is passed on exactly as given.
// A paid order ("9000") whose string names a `notify_url` is first reported there, as the
// payment service reports to the merchant's server: a form POST of `out_trade_no`, `trade_no`,
// `total_fee`, `trade_status` ("TRADE_SUCCESS") and the order's `sign`; the result goes back to
// the application once that report has been answered (or has failed).
//
// Settings: "payment.resultStatus" (default "9000"), "payment.memo" (default empty),
// "payment.result" (default empty): the answer; "payment.returnRoad" ("callback" or "url",
// default "callback"); "payment.autoAnswer" (bool, default true): answer without the player,
// else the order waits for finish(); "payment.answerDelay" (seconds, default 0).
class PaymentApp {
 public:
  static constexpr const char* kService = "payment";
  static constexpr const char* kResultStatusSetting = "payment.resultStatus";
  static constexpr const char* kMemoSetting = "payment.memo";
  static constexpr const char* kResultSetting = "payment.result";
  static constexpr const char* kReturnRoadSetting = "payment.returnRoad";
  static constexpr const char* kAutoAnswerSetting = "payment.autoAnswer";
  static constexpr const char* kAnswerDelaySetting = "payment.answerDelay";
  // The source application named when the payment app opens this one.
  static constexpr const char* kSourceApplication = "payment-app";

  // The result statuses the payment app gives, each with what it says.
  struct ResultStatus {
    const char* code;
    const char* meaning;
  };
  static constexpr ResultStatus kResultStatuses[] = {{"9000", "paid"},
                                                     {"8000", "processing"},
                                                     {"4000", "failed"},
                                                     {"6001", "cancelled"},
                                                     {"6002", "network error"}};
  static constexpr const char* kPaidStatus = kResultStatuses[0].code;
  static bool givesResultStatus(const std::string& code);

  using Callback = std::function<void(const nlohmann::json& result)>;

  static PaymentApp& shared();
  // Back to a fresh process's payment app: no order waiting or handed over, no return scheme.
  void reset() { *this = PaymentApp(); }

  void payOrder(const std::string& orderString, const std::string& fromScheme, Callback callback);
  // Reads the result out of a URL the payment app opened this application with and calls back
  // with it (later, on the main loop). False, and no call, for any other URL.
  bool processOrderWithPaymentResult(const std::string& url, Callback callback);

  // The player's side.
  bool hasPendingOrder() const { return pending_.has_value(); }
  std::optional<std::string> pendingOrder() const;
  // Answers the waiting order with the settings, or with the given status.
  void finish();
  void finish(const std::string& resultStatus);

  // Every order string handed over, as it came.
  const std::vector<std::string>& orders() const { return orders_; }
  // The URL the payment app returns to for a result (scheme "://safepay/?" JSON).
  static std::string resultURL(const std::string& scheme, const nlohmann::json& result);
  // The value of a key="value" field of an order string, without its quotes.
  static std::optional<std::string> orderField(const std::string& orderString,
                                               const std::string& name);

 private:
  struct Pending {
    std::uint64_t id;
    std::string order;
    std::string scheme;
    Callback callback;
  };

  void notifyMerchant(const Pending& order, std::function<void()> then);
  static void answer(Pending order, const nlohmann::json& result, const std::string& road);

  std::optional<Pending> pending_;
  std::uint64_t nextId_ = 1;
  std::string lastScheme_;
  std::vector<std::string> orders_;
};

}  // namespace platform
