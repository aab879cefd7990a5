#include "sim/login/LoginSession.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <openssl/crypto.h>

#include "platform/foundation/Log.h"
#include "shared/Md5.h"
#include "sim/login/LoginWire.h"

namespace sim {

using namespace loginwire;

namespace {

constexpr std::size_t kMaxHeader = 1024;
constexpr std::size_t kMaxBody = 4096;
constexpr std::string_view kHeaderEnd = "\r\n\r\n";

constexpr std::uint16_t kTypeChallenge = 12289;
constexpr std::uint16_t kTypeRefusal = 12290;
constexpr std::uint16_t kTypeAuthenticationResult = 12292;
constexpr std::uint16_t kTypeSecondChallenge = 12;
constexpr std::uint16_t kTypeServiceTicket = 14;
constexpr std::uint16_t kTypeServiceLoginResult = 37122;

constexpr std::uint32_t kUnknownAccount = 0x80000002u;

constexpr const char* kUnknownAccountText = "帐号不存在!";
constexpr const char* kLoginRefusedText = "登录请求被拒绝!";
constexpr const char* kWrongPasswordText = "帐号或密码错误!";
constexpr const char* kServiceLoginRefusedText = "服务登录失败!";
constexpr const char* kMobileLoginOnlyText = "该帐号已开启安全登录，请使用手机号登录!";
// The login type of a mobile-number login.
constexpr int kMobileLogin = 5;

// Where a request's record starts and what its fixed header holds.
constexpr std::size_t kRequestHeader = 23;

bool checkHeader(const std::vector<std::uint8_t>& b, std::size_t total, std::uint32_t stage,
                 std::uint16_t type, std::uint16_t flag) {
  if (b.size() != total) return false;
  const std::uint8_t* p = b.data();
  auto message = static_cast<std::uint32_t>(total - kRequestHeader);
  return get16(p) == 10000 && get16(p + 2) == 0 && get32(p + 4) == total && get16(p + 8) == 15 &&
         get32(p + 10) == message && get32(p + 14) == stage && allZero(p + 18, 5) &&
         get16(p + 23) == type && get16(p + 25) == flag && get32(p + 27) == message &&
         get16(p + 31) == message - 8;
}

std::vector<std::uint8_t> message(std::size_t size, std::uint16_t type) {
  std::vector<std::uint8_t> m(size, 0);
  put16(m.data(), type);
  put32(m.data() + 4, static_cast<std::uint32_t>(size));
  put16(m.data() + 8, static_cast<std::uint16_t>(size - 8));
  return m;
}

void putText(std::uint8_t* field, std::size_t room, const std::string& text) {
  std::memcpy(field, text.data(), std::min(room, text.size()));
}

}  // namespace

LoginSession::LoginSession(int fd, int stopFd, ConnectionRoster::Place place, Deadlines deadlines,
                           const LoginAccounts& accounts, Tickets& tickets, LoginJournal& journal,
                           LoginFaults faults, Secrets secrets)
    : fd_(fd),
      stopFd_(stopFd),
      place_(std::move(place)),
      deadlines_(deadlines),
      accounts_(accounts),
      tickets_(tickets),
      journal_(journal),
      faults_(std::move(faults)),
      secrets_(std::move(secrets)) {}

LoginSession::~LoginSession() {
  OPENSSL_cleanse(passwordKey_, sizeof passwordKey_);
  OPENSSL_cleanse(sessionKey_, sizeof sessionKey_);
  place_.leave();
  if (fd_ >= 0) ::close(fd_);
}

void LoginSession::serve() {
  journal_.countConnection();
  Next (LoginSession::*handlers[])(const Bytes&) = {
      &LoginSession::onLoginRequest, &LoginSession::onChallengeAnswer,
      &LoginSession::onTicketRequest, &LoginSession::onSecondAnswer, &LoginSession::onServiceLogin};
  for (auto handler : handlers) {
    auto request = readRequest();
    if (!request) return;
    Next next = (this->*handler)(*request);
    if (next == Next::kDrop) return;
    if (next == Next::kFinish) break;
  }
  waitUntilGone(deadlines_.idleSeconds);
}

bool LoginSession::waitReadable(Clock::time_point deadline) {
  pollfd p[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    int n = ::poll(p, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (p[1].revents & POLLIN)) return false;
    return true;
  }
}

std::optional<LoginSession::Bytes> LoginSession::readRequest() {
  // Waiting on the client since it connected, or since the last reply.
  if (!firstRequest_) place_.waiting();
  firstRequest_ = false;
  // A request begun (sent behind the last one) must be whole in its time; before its first byte
  // the client may idle a while.
  bool begun = !pending_.empty();
  auto deadline =
      Clock::now() + realSeconds(begun ? deadlines_.requestSeconds : deadlines_.idleSeconds);
  for (;;) {
    auto end = pending_.find(kHeaderEnd);
    if (end != std::string::npos) {
      std::string header = pending_.substr(0, end + kHeaderEnd.size());
      auto field = header.find("Content-Length: ");
      if (field == std::string::npos) {
        platform::log("LoginHost: request without Content-Length");
        return std::nullopt;
      }
      std::size_t length = std::strtoul(header.c_str() + field + 16, nullptr, 10);
      std::string expected =
          "POST HTTP/1.1\r\nAccept:*/*\r\nConnection: Keep-Alive\r\nContent-Length: " +
          std::to_string(length) + "\r\n\r\n";
      if (header != expected || length > kMaxBody) {
        platform::log("LoginHost: request with an unexpected text header");
        return std::nullopt;
      }
      if (pending_.size() >= header.size() + length) {
        journal_.addRequest(pending_.substr(0, header.size() + length));
        Bytes body(pending_.begin() + static_cast<std::ptrdiff_t>(header.size()),
                   pending_.begin() + static_cast<std::ptrdiff_t>(header.size() + length));
        pending_.erase(0, header.size() + length);
        place_.busy();
        return body;
      }
    } else if (pending_.size() > kMaxHeader) {
      platform::log("LoginHost: request header too long");
      return std::nullopt;
    }
    if (!waitReadable(deadline)) return std::nullopt;
    char chunk[2048];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    pending_.append(chunk, static_cast<std::size_t>(n));
    if (!begun) {
      begun = true;
      deadline = Clock::now() + realSeconds(deadlines_.requestSeconds);
    }
  }
}

bool LoginSession::writeAll(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

void LoginSession::waitUntilGone(double seconds) {
  place_.waiting();
  const auto deadline = Clock::now() + realSeconds(seconds);
  char sink[1024];
  while (waitReadable(deadline)) {
    ssize_t n = ::recv(fd_, sink, sizeof sink, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
  }
}

bool LoginSession::reply(int step, Bytes m) {
  if (faults_.stallAt == step) {
    waitUntilGone(kStallSeconds);
    return false;
  }
  if (faults_.wrongTypeAt == step) put16(m.data(), static_cast<std::uint16_t>(get16(m.data()) + 1));
  if (faults_.wrongLengthAt == step)
    put16(m.data() + 8, static_cast<std::uint16_t>(get16(m.data() + 8) + 1));
  std::string framed = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
  bool withLength = faults_.noContentLengthAt != step;
  if (withLength) framed += "Content-Length: " + std::to_string(m.size()) + "\r\n";
  framed += "Connection: Keep-Alive\r\n\r\n";
  framed.append(m.begin(), m.end());
  OPENSSL_cleanse(m.data(), m.size());
  auto* bytes = reinterpret_cast<const std::uint8_t*>(framed.data());
  std::size_t size = framed.size();
  bool closing = faults_.closeAt == step;
  if (closing) size = std::min(size, faults_.closeAfterBytes);
  bool written = true;
  if (faults_.chunkSize == 0) {
    written = writeAll(bytes, size);
  } else {
    for (std::size_t at = 0; written && at < size; at += faults_.chunkSize) {
      written = writeAll(bytes + at, std::min(faults_.chunkSize, size - at));
      // Give each piece its own segment and the client a chance to read it alone.
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  OPENSSL_cleanse(framed.data(), framed.size());
  if (!written) return false;
  if (closing || !withLength) {
    ::shutdown(fd_, SHUT_WR);
    waitUntilGone(deadlines_.idleSeconds);
    return false;
  }
  return true;
}

LoginSession::Next LoginSession::refuseLogin(std::uint32_t code, const std::string& text) {
  Bytes m = message(566, kTypeRefusal);
  put32(m.data() + 10, code);
  putText(m.data() + 46, 512, text);
  reply(2, std::move(m));
  return Next::kFinish;
}

LoginSession::Next LoginSession::refuseAuthentication(std::uint32_t result,
                                                      const std::string& text) {
  Bytes m = message(566, kTypeAuthenticationResult);
  put32(m.data() + 10, result);
  putText(m.data() + 46, 512, text);
  reply(3, std::move(m));
  return Next::kFinish;
}

LoginSession::Next LoginSession::onLoginRequest(const Bytes& body) {
  const std::uint8_t* b = body.data();
  if (!checkHeader(body, 487, 2, 4101, 0)) {
    platform::log("LoginHost: malformed login request");
    return Next::kDrop;
  }
  int loginType = b[34];
  bool layoutOk = b[33] == (loginType == 2 ? 3 : 1) && b[35 + 63] == 0 && allZero(b + 99, 80) &&
                  get32(b + 179) == 130 && get32(b + 183) == 144 && allZero(b + 331, 116) &&
                  get16(b + 449) == 101 && allZero(b + 451, 36);
  if (!layoutOk) {
    platform::log("LoginHost: login request with an unexpected layout");
    return Next::kDrop;
  }
  platform_ = get16(b + 447);
  loginType_ = loginType;
  std::string text(reinterpret_cast<const char*>(b + 35));
  if (faults_.refuseAt == 2)
    return refuseLogin(faults_.refusalCode, faults_.refusalText.value_or(kLoginRefusedText));
  account_ = accounts_.all().findForLogin(loginType, text);
  if (!account_) return refuseLogin(kUnknownAccount, kUnknownAccountText);
  if (account_->banned) return refuseLogin(LoginFaults::kBannedRefusal, account_->banText);

  std::string digest =
      varsk::md5Hex(secrets_.salt1 + accounts_.password(*account_) + secrets_.salt2);
  std::memcpy(passwordKey_, digest.data(), sizeof passwordKey_);
  OPENSSL_cleanse(digest.data(), digest.size());
  std::uint8_t identity[144];
  identityOk_ = aesEcb(false, passwordKey_, 32, b + 187, identity, sizeof identity) &&
                get16(identity) == 130 && std::memcmp(identity + 2, b + 35, 64) == 0 &&
                allZero(identity + 66, 144 - 66);

  challenge_ = faults_.challenge.value_or(randomWord());
  cookie_ = randomWord();
  Bytes m = message(38, kTypeChallenge);
  std::uint8_t plain[16] = {};
  put32(plain, challenge_);
  put32(m.data() + 10, 4);
  put32(m.data() + 14, faults_.beyondAt == 2 ? 256 : 16);
  aesEcb(true, passwordKey_, 32, plain, m.data() + 18, 16);
  put32(m.data() + 34, cookie_);
  return reply(2, std::move(m)) ? Next::kGoOn : Next::kDrop;
}

LoginSession::Bytes LoginSession::accountRecords() const {
  bool bound = account_->isBound();
  Bytes records(48, 0);
  put16(records.data(), 48);
  put16(records.data() + 40, bound ? 1 : 0);
  if (!bound) return records;
  Bytes user(80, 0);
  put16(user.data(), 80);
  putText(user.data() + 10, 63, account_->userName);
  Bytes name(48, 0);
  put16(name.data(), faults_.beyondAt == 3 ? 0xFFFF : 48);
  put64(name.data() + 2, account_->userId);
  putText(name.data() + 10, 32, account_->account);
  records.insert(records.end(), user.begin(), user.end());
  records.insert(records.end(), name.begin(), name.end());
  return records;
}

std::string LoginSession::expectedNameField() const {
  std::string field(128, '\0');
  if (account_->isBound())
    field.replace(0, std::min<std::size_t>(32, account_->account.size()),
                  account_->account.substr(0, 32));
  return field;
}

LoginSession::Next LoginSession::onChallengeAnswer(const Bytes& body) {
  const std::uint8_t* b = body.data();
  if (!checkHeader(body, 61, 2, 4097, 1) || get32(b + 33) != 4 || get32(b + 37) != 16 ||
      get32(b + 57) != cookie_) {
    platform::log("LoginHost: malformed challenge answer");
    return Next::kDrop;
  }
  std::uint8_t plain[16];
  bool answered = aesEcb(false, passwordKey_, 32, b + 41, plain, 16) &&
                  get32(plain) == challenge_ + secrets_.answerAddend && allZero(plain + 4, 12);
  if (faults_.refuseAt == 3)
    return refuseAuthentication(faults_.refusalCode ? faults_.refusalCode : 1,
                                faults_.refusalText.value_or(kWrongPasswordText));
  if (!identityOk_ || !answered) return refuseAuthentication(1, kWrongPasswordText);
  // Told only to a player who has proved the password.
  if (loginType_ != kMobileLogin && accounts_.mobileLoginOnly(*account_))
    return refuseAuthentication(1, kMobileLoginOnlyText);

  randomBytes(sessionKey_, sizeof sessionKey_);
  randomBytes(firstTicket_, sizeof firstTicket_);
  Bytes m = message(566, kTypeAuthenticationResult);
  put32(m.data() + 14, 16);
  put32(m.data() + 18, 16);
  aesEcb(true, passwordKey_, 32, sessionKey_, m.data() + 22, 16);
  std::memcpy(m.data() + 38, firstTicket_, sizeof firstTicket_);
  Bytes records = accountRecords();
  m.insert(m.end(), records.begin(), records.end());
  return reply(3, std::move(m)) ? Next::kGoOn : Next::kDrop;
}

LoginSession::Next LoginSession::onTicketRequest(const Bytes& body) {
  const std::uint8_t* b = body.data();
  if (!checkHeader(body, 822, 3, 11, 0) || get32(b + 33) != 194 || get32(b + 37) != 256 ||
      !allZero(b + 817, 5)) {
    platform::log("LoginHost: malformed ticket request");
    return Next::kDrop;
  }
  std::uint8_t record[256];
  std::string name = expectedNameField();
  bool ok = aesEcb(false, sessionKey_, 16, b + 41, record, sizeof record) && get16(record) == 194 &&
            get32(record + 2) != 0 && allZero(record + 6, 60) &&
            std::memcmp(record + 66, name.data(), 128) == 0 && allZero(record + 194, 62) &&
            CRYPTO_memcmp(b + 297, firstTicket_, sizeof firstTicket_) == 0;
  if (!ok) {
    // Anything but a second challenge: the client gives up at step 5.
    Bytes m = message(566, kTypeRefusal);
    put32(m.data() + 10, 1);
    reply(5, std::move(m));
    return Next::kFinish;
  }
  serviceId_ = get32(record + 2);
  secondChallenge_ = faults_.challenge.value_or(randomWord());
  secondCookie_ = randomWord();
  Bytes m = message(39, kTypeSecondChallenge);
  std::uint8_t plain[16] = {};
  put32(plain, secondChallenge_);
  put32(m.data() + 10, 4);
  put32(m.data() + 14, faults_.beyondAt == 5 ? 256 : 16);
  aesEcb(true, sessionKey_, 16, plain, m.data() + 18, 16);
  put32(m.data() + 35, secondCookie_);
  return reply(5, std::move(m)) ? Next::kGoOn : Next::kDrop;
}

LoginSession::Next LoginSession::onSecondAnswer(const Bytes& body) {
  const std::uint8_t* b = body.data();
  if (!checkHeader(body, 62, 3, 13, 0) || get32(b + 33) != 4 || get32(b + 37) != 16 || b[57] != 0 ||
      get32(b + 58) != secondCookie_) {
    platform::log("LoginHost: malformed second answer");
    return Next::kDrop;
  }
  std::uint8_t plain[16];
  bool answered = aesEcb(false, sessionKey_, 16, b + 41, plain, 16) &&
                  get32(plain) == secondChallenge_ + secrets_.answerAddend &&
                  allZero(plain + 4, 12);
  Bytes m = message(571, kTypeServiceTicket);
  if (!answered || faults_.refuseAt == 6) {
    put32(m.data() + 10, faults_.refuseAt == 6 && faults_.refusalCode ? faults_.refusalCode : 1);
    reply(6, std::move(m));
    return Next::kFinish;
  }
  issue_ = LoginIssue{};
  issue_.userId = account_->isBound() ? account_->userId : 0;
  issue_.serviceId = serviceId_;
  issue_.account = account_->account;
  std::uint8_t serviceKey[16];
  randomBytes(serviceKey, sizeof serviceKey);
  issue_.serviceKey.assign(reinterpret_cast<const char*>(serviceKey), sizeof serviceKey);
  issue_.word1 = randomWord();
  issue_.word2 = randomWord();
  issue_.word3 = randomWord();
  issue_.word4 = randomWord();
  issue_.ticket.resize(512);
  randomBytes(reinterpret_cast<std::uint8_t*>(issue_.ticket.data()), issue_.ticket.size());

  put32(m.data() + 14, 16);
  put32(m.data() + 18, faults_.beyondAt == 6 ? 0xFFF0 : 16);
  aesEcb(true, sessionKey_, 16, serviceKey, m.data() + 22, 16);
  OPENSSL_cleanse(serviceKey, sizeof serviceKey);
  put32(m.data() + 38, issue_.word1);
  put32(m.data() + 42, issue_.word2);
  std::memcpy(m.data() + 46, issue_.ticket.data(), 512);
  put32(m.data() + 563, issue_.word3);
  put32(m.data() + 567, issue_.word4);
  issueIndex_ = journal_.addIssue(issue_);
  return reply(6, std::move(m)) ? Next::kGoOn : Next::kDrop;
}

LoginSession::Next LoginSession::onServiceLogin(const Bytes& body) {
  const std::uint8_t* b = body.data();
  if (!checkHeader(body, 824, 4, 33033, 0) || !allZero(b + 699, 125)) {
    platform::log("LoginHost: malformed service login");
    return Next::kDrop;
  }
  auto signedServiceId = static_cast<std::int64_t>(static_cast<std::int32_t>(serviceId_));
  std::string name = expectedNameField();
  bool ok = get16(b + 33) == platform_ && get64(b + 35) == issue_.userId &&
            std::memcmp(b + 43, name.data(), 128) == 0 && get32(b + 171) == issue_.word1 &&
            get32(b + 175) == issue_.word2 &&
            CRYPTO_memcmp(b + 179, issue_.ticket.data(), 512) == 0 &&
            get64(b + 691) == static_cast<std::uint64_t>(signedServiceId);
  if (!ok || faults_.refuseAt == 8) {
    std::string text = faults_.refuseAt == 8
                           ? faults_.refusalText.value_or(kServiceLoginRefusedText)
                           : std::string(kServiceLoginRefusedText);
    Bytes m = message(34 + text.size(), kTypeServiceLoginResult);
    put32(m.data() + 10, faults_.refuseAt == 8 && faults_.refusalCode ? faults_.refusalCode : 1);
    put32(m.data() + 22,
          static_cast<std::uint32_t>(text.size()) + (faults_.beyondAt == 8 ? 0x10000u : 0u));
    std::memcpy(m.data() + 34, text.data(), text.size());
    reply(8, std::move(m));
    return Next::kFinish;
  }
  // The first part ends after the (empty) refusal text; the service word and flag follow
  // at fixed distances from its end.
  constexpr std::uint16_t kFirstPart = 26;
  issue_.word5 = randomWord();
  issue_.flagByte = 0;
  Bytes m(kFirstPart + 362, 0);
  put16(m.data(), kTypeServiceLoginResult);
  put32(m.data() + 4, static_cast<std::uint32_t>(m.size()));
  put16(m.data() + 8, faults_.beyondAt == 8 ? 0xFFFF : kFirstPart);
  put32(m.data() + kFirstPart + 354, issue_.word5);
  m[kFirstPart + 358] = issue_.flagByte;
  tickets_.issue(issue_.userId, issue_.serviceId, issue_.ticket);
  journal_.acceptIssue(issueIndex_, issue_.word5);
  return reply(8, std::move(m)) ? Next::kFinish : Next::kDrop;
}

}  // namespace sim
