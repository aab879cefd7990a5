#pragma once

#include <cstddef>
#include <cstdint>

#include "app/login/sso/SsoLoginResult.h"

namespace varsk {

// The records of the login exchange without the socket: each request body is built into a
// caller's buffer, each reply body is read from the bytes received. A reader returns 0 to go
// on or the result code that ends the exchange; every length and offset a reply carries is
// checked against the bytes received before it is used, and a reply that does not fit is a
// network error (3), but for a refusal at step 8, which keeps what arrived of its text. Server
// texts keep whole UTF-8 characters only.
class SsoExchange {
 public:
  static constexpr std::size_t kLoginRequestSize = 487;
  static constexpr std::size_t kChallengeAnswerSize = 61;
  static constexpr std::size_t kTicketRequestSize = 822;
  static constexpr std::size_t kSecondAnswerSize = 62;
  static constexpr std::size_t kServiceLoginSize = 824;
  // Room every build operation may write into.
  static constexpr std::size_t kMaxRequestSize = kServiceLoginSize;
  static constexpr std::size_t kErrorTextSize = 512;

  SsoExchange();
  ~SsoExchange();
  SsoExchange(const SsoExchange&) = delete;
  SsoExchange& operator=(const SsoExchange&) = delete;

  // Forgets everything of the last exchange, keys and result included.
  void clear();
  // Starts an exchange from a cleared state. The account is cut to 63 bytes and the password
  // digest text to 32, as their fields hold.
  void begin(const char* account, const char* password, std::uint16_t loginType,
             std::uint16_t platform, std::uint32_t serviceId, std::uint32_t answerAddend);

  // Step 1.
  std::size_t buildLoginRequest(std::uint8_t* out) const;
  // Step 2: the challenge, then its answer.
  int readChallenge(const std::uint8_t* body, std::size_t size);
  std::size_t buildChallengeAnswer(std::uint8_t* out) const;
  // Step 3.
  int readAuthenticationResult(const std::uint8_t* body, std::size_t size);
  // Step 4.
  std::size_t buildTicketRequest(std::uint8_t* out) const;
  // Step 5: the second challenge, then its answer.
  int readSecondChallenge(const std::uint8_t* body, std::size_t size);
  std::size_t buildSecondAnswer(std::uint8_t* out) const;
  // Step 6.
  int readServiceTicket(const std::uint8_t* body, std::size_t size);
  // Step 7.
  std::size_t buildServiceLogin(std::uint8_t* out) const;
  // Step 8.
  int readServiceLoginResult(const std::uint8_t* body, std::size_t size);

  const SsoLoginResult& result() const { return result_; }
  // The server's own words from a refusal, or what setErrorText put there; zero-ended.
  const char* errorText() const { return errorText_; }
  bool hasErrorText() const { return errorText_[0] != '\0'; }
  void setErrorText(const char* text);

 private:
  void writeHeader(std::uint8_t* out, std::size_t total, std::uint32_t stage, std::uint16_t type,
                   std::uint16_t flag) const;
  void seal(const std::uint8_t* plain, std::uint8_t* sealed, std::size_t length,
            const std::uint8_t* key, std::size_t keyLength) const;
  void copyServerText(const std::uint8_t* text, std::size_t length);
  int readAccountRecords(const std::uint8_t* body, std::size_t size);

  char account_[64];
  char password_[33];
  std::uint16_t loginType_;
  std::uint16_t platform_;
  std::uint8_t passwordKey_[33];
  std::uint8_t sessionKey_[64];
  std::uint8_t authenticationCopy_[558];
  std::uint8_t nameField_[128];
  std::uint32_t userId_;
  std::uint32_t serviceId_;
  std::uint32_t answerAddend_;
  std::uint32_t answer_;
  std::uint32_t cookie_;
  std::uint32_t secondAnswer_;
  std::uint32_t secondCookie_;
  SsoLoginResult result_;
  char errorText_[kErrorTextSize];
};

}  // namespace varsk
