/*
 * Runs one blocking single sign-on login over a CKKSock. run() resets the client, records the host
 * and starts the SsoExchange with the account and password. It then connects and runs eight steps
 * that alternately send a request built by the exchange and receive a reply the exchange reads.
 * One millisecond budget is shared by the connect and every step, and each step's waits end at a
 * deadline taken from what is left. The final code is kept for errorText(), which prefers any text
 * the exchange holds.
 */
#include "app/login/sso/CSsoClient.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include <openssl/crypto.h>

#include "app/login/sso/SsoFrame.h"
#include "app/login/sso/SsoResultCode.h"
#include "platform/foundation/Log.h"
#include "shared/SsoSettings.h"

namespace varsk {

namespace {

// Rounded up: a wait of this length never ends before the deadline, so a step that waited
// until its time ran out finds its whole budget spent and ends as a time-out.
int remainingMs(std::chrono::steady_clock::time_point deadline) {
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// Takes what a step or the connect step spent off the run's budget when it ends, however
// it ends.
class BudgetMeter {
 public:
  explicit BudgetMeter(std::int32_t& budget)
      : budget_(budget), start_(std::chrono::steady_clock::now()) {}
  // Runs on every exit from the scope, early returns included; the budget may go negative and is
  // clamped only at the lowest 32-bit value.
  ~BudgetMeter() {
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - start_)
                     .count();
    budget_ = static_cast<std::int32_t>(std::max<long long>(
        static_cast<long long>(budget_) - spent, std::numeric_limits<std::int32_t>::min()));
  }
  BudgetMeter(const BudgetMeter&) = delete;
  BudgetMeter& operator=(const BudgetMeter&) = delete;
  std::chrono::steady_clock::time_point deadline() const {
    // Taken from the budget as it stands when asked, before this meter's own deduction: with 3800
    // ms left and a step started at t, the deadline is t plus 3800 ms.
    return start_ + std::chrono::milliseconds(budget_);
  }

 private:
  std::int32_t& budget_;
  std::chrono::steady_clock::time_point start_;
};

const char* fixedText(std::uint32_t code) {
  switch (code) {
    case kSsoOk:
      return "登录成功!";
    case kSsoInvalidArguments:
      return "无效的参数!";
    case kSsoNetworkError:
      return "网络错误!";
    case kSsoSystemError:
      return "系统错误!";
    case kSsoTimeout:
      return "系统超时!";
    case kSsoNeedsBinding:
      return "需要绑定帐号!";
    case kSsoBanned:
      return "该帐号已被封号!";
    default:
      return "登录模块异常!";
  }
}

}  // namespace

CSsoClient::CSsoClient() { clear(); }

CSsoClient::~CSsoClient() { disconnect(); }

void CSsoClient::disconnect() {
  connected_ = false;
  socket_.close();
}

void CSsoClient::clear() {
  connected_ = false;
  budgetMs_ = 0;
  std::memset(host_, 0, sizeof host_);
  port_ = 0;
  exchange_.clear();
  resultCode_ = 0;
}

const char* CSsoClient::errorText() {
  // The exchange's own text, when it has one, wins over the fixed text for the code.
  if (!exchange_.hasErrorText()) exchange_.setErrorText(fixedText(resultCode_));
  return exchange_.errorText();
}

int CSsoClient::finish(int code) {
  resultCode_ = static_cast<std::uint32_t>(code);
  return code;
}

int CSsoClient::run(const char* host, std::uint16_t port, const char* account, const char* password,
                    std::int32_t budgetMs, std::int16_t loginType, std::int16_t platform,
                    std::int32_t serviceId) {
  clear();
  if (!host || !account || !password || serviceId == 0) return finish(kSsoInvalidArguments);
  // host_ was zeroed by clear() and at most its size minus one bytes are copied, so the stored
  // host always ends in a zero byte; a longer host is cut short.
  std::memcpy(host_, host, strnlen(host, sizeof host_ - 1));
  port_ = port;
  exchange_.begin(account, password, static_cast<std::uint16_t>(loginType),
                  static_cast<std::uint16_t>(platform), static_cast<std::uint32_t>(serviceId),
                  ssoAnswerAddend());
  // A budget below the minimum is raised to it before anything is spent.
  budgetMs_ = std::max(budgetMs, static_cast<std::int32_t>(kMinimumBudgetMs));

  {
    // The connect spends from the same budget as the steps: with 5000 ms and a connect of 1200,
    // the steps share the 3800 left.
    BudgetMeter meter(budgetMs_);
    connected_ = socket_.open(host_, port_, budgetMs_);
  }
  if (!connected_) {
    platform::log("SsoClient: no connection to the login host " + std::string(host_) + ":" +
                  std::to_string(port_));
    return finish(kSsoNetworkError);
  }

  for (int step = 1; step <= 8; ++step) {
    if (budgetMs_ < 1) return finish(kSsoTimeout);
    int code;
    {
      BudgetMeter meter(budgetMs_);
      code = runStep(step, meter.deadline());
    }
    // A network failure with the budget gone is reported as a time-out, because the waits ended on
    // the deadline.
    if (code == kSsoNetworkError && budgetMs_ < 1) code = kSsoTimeout;
    if (code != kSsoOk) {
      platform::log("SsoClient: step " + std::to_string(step) + " ended the login with code " +
                    std::to_string(code));
      return finish(code);
    }
  }
  // Even when all eight steps succeed, a budget spent by the last one makes the login a time-out.
  return finish(budgetMs_ < 1 ? kSsoTimeout : kSsoOk);
}

int CSsoClient::runStep(int step, Clock::time_point deadline) {
  std::uint8_t packet[SsoFrame::kPacketSize];
  std::size_t bodyAt = 0;
  std::size_t bodySize = 0;
  // The reply buffer is wiped whether or not it was read; a reply that never arrives is a network
  // error and the reader is not called.
  auto receive = [&](int (SsoExchange::*read)(const std::uint8_t*, std::size_t)) {
    int code = receiveReply(packet, bodyAt, bodySize, deadline)
                   ? (exchange_.*read)(packet + bodyAt, bodySize)
                   : static_cast<int>(kSsoNetworkError);
    OPENSSL_cleanse(packet, sizeof packet);
    return code;
  };
  auto send = [&](std::size_t (SsoExchange::*build)(std::uint8_t*) const) {
    return sendRequest(build, deadline) ? static_cast<int>(kSsoOk)
                                        : static_cast<int>(kSsoNetworkError);
  };
  switch (step) {
    case 1:
      return send(&SsoExchange::buildLoginRequest);
    case 2:
      // Any nonzero code from reading the challenge ends the step before the answer is sent.
      if (int code = receive(&SsoExchange::readChallenge)) return code;
      return send(&SsoExchange::buildChallengeAnswer);
    case 3:
      return receive(&SsoExchange::readAuthenticationResult);
    case 4:
      return send(&SsoExchange::buildTicketRequest);
    case 5:
      if (int code = receive(&SsoExchange::readSecondChallenge)) return code;
      return send(&SsoExchange::buildSecondAnswer);
    case 6:
      return receive(&SsoExchange::readServiceTicket);
    case 7:
      return send(&SsoExchange::buildServiceLogin);
    case 8:
      return receive(&SsoExchange::readServiceLoginResult);
    default:
      return kSsoSystemError;
  }
}

bool CSsoClient::sendRequest(std::size_t (SsoExchange::*build)(std::uint8_t*) const,
                             Clock::time_point deadline) {
  std::uint8_t body[SsoExchange::kMaxRequestSize];
  std::uint8_t packet[SsoFrame::kPacketSize];
  std::size_t bodySize = (exchange_.*build)(body);
  // The body is wiped as soon as it is framed; a framed total of 0 makes the send fail.
  std::size_t total = SsoFrame::writeRequest(body, bodySize, packet, sizeof packet);
  OPENSSL_cleanse(body, sizeof body);
  std::size_t sent = 0;
  while (sent < total) {
    int left = remainingMs(deadline);
    if (left <= 0) break;
    int ready = socket_.wait(left, CKKSock::kWritable);
    if (ready == 0) continue;  // timed out: the deadline check above ends the loop
    if (!(ready & CKKSock::kWritable)) break;
    ssize_t n = socket_.send(packet + sent, total - sent);
    // A send result of 0 or less ends the loop, and the request counts as unsent.
    if (n < 1) break;
    sent += static_cast<std::size_t>(n);
  }
  OPENSSL_cleanse(packet, sizeof packet);
  return total > 0 && sent == total;
}

bool CSsoClient::receiveReply(std::uint8_t* packet, std::size_t& bodyAt, std::size_t& bodySize,
                              Clock::time_point deadline) {
  // Zeroed and filled only to one byte short of its size, so the packet always ends in a zero
  // byte.
  std::memset(packet, 0, SsoFrame::kPacketSize);
  std::size_t received = 0;
  while (received < SsoFrame::kPacketSize - 1) {
    int left = remainingMs(deadline);
    if (left <= 0) break;
    int ready = socket_.wait(left, CKKSock::kReadable);
    if (ready == 0) continue;  // timed out: the deadline check above ends the loop
    if (!(ready & CKKSock::kReadable)) break;
    ssize_t n = socket_.receive(packet + received, SsoFrame::kPacketSize - 1 - received);
    if (n <= 0) break;
    received += static_cast<std::size_t>(n);
    // Reading stops as soon as SsoFrame reports a complete frame, even with room left.
    if (SsoFrame::isComplete(packet, received)) break;
  }
  auto offset = SsoFrame::bodyOffset(packet, received);
  if (!offset || *offset >= received) return false;
  // A reply cut short of the length it announced cannot be read as what it claims to be.
  if (auto length = SsoFrame::contentLength(packet, received);
      length && received - *offset < *length)
    return false;
  bodyAt = *offset;
  bodySize = received - *offset;
  return true;
}

}  // namespace varsk
