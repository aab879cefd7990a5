#include "sim/service/OrderBook.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Text.h"

namespace sim {

namespace {

constexpr const char* kOrderTimeZone = "Asia/Shanghai";
constexpr int kOrderDigits = 16;
constexpr int kKeyBytes = 32;
constexpr const char* kPaidStatus = "TRADE_SUCCESS";

void randomBytes(unsigned char* out, int count) {
  if (RAND_bytes(out, count) != 1) throw std::runtime_error("no cryptographic random bytes");
}

// Uniform decimal digits: bytes of 250 and above are drawn again.
std::string randomDigits(int count) {
  std::string digits;
  while (static_cast<int>(digits.size()) < count) {
    unsigned char bytes[32];
    randomBytes(bytes, sizeof bytes);
    for (unsigned char byte : bytes)
      if (byte < 250 && static_cast<int>(digits.size()) < count)
        digits.push_back(static_cast<char>('0' + byte % 10));
  }
  return digits;
}

std::string hex(const unsigned char* bytes, unsigned length) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

std::string field(const std::map<std::string, std::string>& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

}  // namespace

OrderBook::OrderBook() {
  unsigned char key[kKeyBytes];
  randomBytes(key, kKeyBytes);
  key_.assign(reinterpret_cast<const char*>(key), kKeyBytes);
}

std::string OrderBook::newOrderId(double now) {
  auto date = platform::calendarDate(now, kOrderTimeZone);
  return platform::formatString("TELK%04d%02d%02d%02d%02d%02d", date.year, date.month, date.day,
                                date.hour, date.minute, date.second) +
         randomDigits(kOrderDigits);
}

OrderBook::Order* OrderBook::open(Order order) {
  auto [it, added] = orders_.emplace(order.id, std::move(order));
  return added ? &it->second : nullptr;
}

OrderBook::Order* OrderBook::find(const std::string& id) {
  auto it = orders_.find(id);
  return it == orders_.end() ? nullptr : &it->second;
}

std::string OrderBook::signature(const std::string& text) const {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
  return hex(digest, length);
}

std::string OrderBook::orderString(Order& order, const Json& merchant) {
  std::string fields[] = {
      "partner=\"" + platform::jsonText(merchant, "partner") + "\"",
      "seller_id=\"" + platform::jsonText(merchant, "seller") + "\"",
      "out_trade_no=\"" + order.id + "\"",
      "subject=\"" + order.subject + "\"",
      "total_fee=\"" + platform::formatString("%.2f", order.fee) + "\"",
      "notify_url=\"http://{host}" + std::string(kNotifyPath) + "\"",
      "service=\"mobile.securitypay.pay\"",
      "payment_type=\"1\"",
      "_input_charset=\"utf-8\"",
      "it_b_pay=\"30m\"",
  };
  std::string text;
  for (const auto& part : fields) text += (text.empty() ? "" : "&") + part;
  order.sign = signature(text);
  return text + "&sign=\"" + order.sign + "\"&sign_type=\"HMAC-SHA256\"";
}

OrderBook::NotifyResult OrderBook::notify(const std::map<std::string, std::string>& fields,
                                          ServiceData& data, double now) {
  Order* order = find(field(fields, "out_trade_no"));
  if (!order) return NotifyResult::kUnknownOrder;
  std::string sign = field(fields, "sign");
  bool signed_ = !order->sign.empty() && sign.size() == order->sign.size() &&
                 CRYPTO_memcmp(sign.data(), order->sign.data(), sign.size()) == 0;
  if (!signed_ || field(fields, "trade_status") != kPaidStatus ||
      field(fields, "total_fee") != platform::formatString("%.2f", order->fee))
    return NotifyResult::kRefused;
  if (order->state != State::kUnpaid) return NotifyResult::kAlreadyPaid;
  // The order string says how long it can be paid ("it_b_pay"); a report after that pays nothing.
  if (!isOpen(*order, now)) return NotifyResult::kLate;
  if (order->credit && !order->credit(data, *order)) return NotifyResult::kRefused;
  order->state = State::kCredited;
  order->tradeNo = field(fields, "trade_no");
  return NotifyResult::kCredited;
}

}  // namespace sim
