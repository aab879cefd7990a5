/*
 * Builds and reads the binary records of an eight-step login exchange, holding between steps the
 * keys, answers, cookies and name fields that later records reuse. Every request is written
 * little-endian into a caller buffer that its builder zeroes first. Sealed fields use the password
 * key up to step 3 and the 16-byte session key opened at step 3 after that. Each reader checks the
 * type, the declared length and the offsets against the received size before copying, and the
 * calls must follow step order after begin.
 */
#include "app/login/sso/SsoExchange.h"

#include <algorithm>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unicode/utf8.h>

#include "app/login/sso/CEnDecryptex.h"
#include "app/login/sso/SsoBytes.h"
#include "app/login/sso/SsoResultCode.h"

namespace varsk {

using namespace ssobytes;

namespace {

constexpr std::uint16_t kRequestMark = 10000;
constexpr std::uint16_t kRequestKind = 15;
// Every request carries this many header bytes before its message, so writeHeader's message length
// is the total minus 23.
constexpr std::size_t kRequestHeaderSize = 23;
constexpr std::uint32_t kStageLogin = 2;
constexpr std::uint32_t kStageTicket = 3;
constexpr std::uint32_t kStageService = 4;

constexpr std::uint16_t kTypeLogin = 4101;
constexpr std::uint16_t kTypeChallengeAnswer = 4097;
constexpr std::uint16_t kTypeTicketRequest = 11;
constexpr std::uint16_t kTypeSecondAnswer = 13;
constexpr std::uint16_t kTypeServiceLogin = 33033;

constexpr std::uint16_t kTypeChallenge = 12289;
constexpr std::uint16_t kTypeAuthenticationResult = 12292;
constexpr std::uint16_t kTypeSecondChallenge = 12;
constexpr std::uint16_t kTypeServiceTicket = 14;
constexpr std::uint16_t kTypeServiceLoginResult = 37122;

constexpr std::uint16_t kChallengeBodyLength = 30;
constexpr std::uint16_t kRefusalBodyLength = 558;
constexpr std::uint16_t kAuthenticationBodyLength = 558;
constexpr std::uint16_t kSecondChallengeBodyLength = 31;
constexpr std::uint16_t kServiceTicketBodyLength = 563;

constexpr std::uint32_t kBannedRefusal = 0x80000011u;
constexpr std::uint16_t kLoginTypeEmail = 2;
constexpr std::uint16_t kLoginTypeMobile = 5;
constexpr std::uint16_t kClientKind = 101;

constexpr std::uint16_t kIdentityLength = 130;
constexpr std::size_t kIdentitySealed = 144;
constexpr std::uint16_t kServiceRecordLength = 194;
constexpr std::size_t kServiceRecordSealed = 256;
constexpr std::size_t kAnswerSealed = 16;

// A reply's fixed fields end at its body length plus the 8 bytes before that field.
constexpr std::size_t kBodyLengthAt = 8;
// Server text is cut one byte short of the buffer so errorText_ always keeps its final zero.
constexpr std::size_t kServerTextRoom = SsoExchange::kErrorTextSize - 1;
// Room each opened field lands in; the client keeps the first 16 bytes of each.
constexpr std::size_t kChallengeRoom = 16;
constexpr std::size_t kSessionKeyRoom = 64;
constexpr std::size_t kServiceKeyRoom = 32;
constexpr std::size_t kKeptKey = 16;

constexpr std::size_t kRefusalTextLengthAt = 22;
constexpr std::size_t kRefusalTextAt = 34;

constexpr std::size_t kAccountRecordsAt = 566;
constexpr std::size_t kBoundFlagAt = 606;
constexpr std::size_t kRecord0Minimum = 42;  // reaches the flag at record offset 40
constexpr std::size_t kRecord1Minimum = 74;  // the 64-byte user name at record offset 10
constexpr std::size_t kRecord2Minimum = 42;  // the 32-byte account name at record offset 10

// Checked reads from the bytes of one reply body.
struct Body {
  const std::uint8_t* data;
  std::size_t size;

  // Compared this way so that a large offset or length cannot wrap offset + length; for example
  // size 10, offset 8 and length 4 fails because 4 > 2.
  bool has(std::size_t offset, std::size_t length) const {
    return offset <= size && length <= size - offset;
  }
  std::uint16_t u16(std::size_t offset) const { return get16(data + offset); }
  std::uint32_t u32(std::size_t offset) const { return get32(data + offset); }
};

// The fixed part of a reply must be there as far as its body length says.
bool holdsMessage(const Body& body, std::uint16_t bodyLength) {
  return body.has(0, kBodyLengthAt + bodyLength);
}

// Opens the sealed field whose sealed length is at `lengthAt` and whose bytes start at
// `dataAt`. A length that is not a whole number of blocks opens nothing and leaves the plain
// bytes zero; a length beyond the room or beyond the bytes received does not fit.
bool openSealed(const Body& body, std::size_t lengthAt, std::size_t dataAt, const std::uint8_t* key,
                std::size_t keyLength, std::uint8_t* plain, std::size_t room) {
  std::memset(plain, 0, room);
  if (!body.has(lengthAt, 4)) return false;
  std::uint32_t sealed = body.u32(lengthAt);
  // The block test runs before the room test, so with a 16-byte room a length of 40 returns true
  // with zero bytes, while 48 returns false.
  if (sealed % 16 != 0) return true;
  if (sealed > room || !body.has(dataAt, sealed)) return false;
  CEnDecryptex::shared().decrypt(body.data + dataAt, plain, sealed, key, keyLength, nullptr, 0);
  return true;
}

void base64(const std::uint8_t* bytes, std::size_t length, char* out) {
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out), bytes, static_cast<int>(length));
}

std::size_t textLength(const char* text, std::size_t room) { return strnlen(text, room); }

}  // namespace

SsoExchange::SsoExchange() { clear(); }

SsoExchange::~SsoExchange() { clear(); }

void SsoExchange::clear() {
  OPENSSL_cleanse(account_, sizeof account_);
  OPENSSL_cleanse(password_, sizeof password_);
  loginType_ = 1;
  platform_ = 1;
  OPENSSL_cleanse(passwordKey_, sizeof passwordKey_);
  OPENSSL_cleanse(sessionKey_, sizeof sessionKey_);
  OPENSSL_cleanse(authenticationCopy_, sizeof authenticationCopy_);
  OPENSSL_cleanse(nameField_, sizeof nameField_);
  userId_ = 0;
  serviceId_ = 0;
  answerAddend_ = 0;
  answer_ = 0;
  cookie_ = 0;
  secondAnswer_ = 0;
  secondCookie_ = 0;
  OPENSSL_cleanse(&result_, sizeof result_);
  OPENSSL_cleanse(errorText_, sizeof errorText_);
}

void SsoExchange::begin(const char* account, const char* password, std::uint16_t loginType,
                        std::uint16_t platform, std::uint32_t serviceId,
                        std::uint32_t answerAddend) {
  // Clearing first leaves no bytes of a longer earlier account or password behind the new text,
  // and the 63- and 32-byte limits keep a closing zero.
  clear();
  if (account) std::memcpy(account_, account, textLength(account, sizeof account_ - 1));
  if (password) std::memcpy(password_, password, textLength(password, sizeof password_ - 1));
  // The key is the password text with its zero padding; sealing and opening use only its first 32
  // bytes.
  std::memcpy(passwordKey_, password_, sizeof passwordKey_);
  loginType_ = loginType;
  platform_ = platform;
  serviceId_ = serviceId;
  answerAddend_ = answerAddend;
}

void SsoExchange::setErrorText(const char* text) {
  std::memset(errorText_, 0, sizeof errorText_);
  if (text) std::memcpy(errorText_, text, textLength(text, kServerTextRoom));
}

void SsoExchange::writeHeader(std::uint8_t* out, std::size_t total, std::uint32_t stage,
                              std::uint16_t type, std::uint16_t flag) const {
  // For the 487-byte login request this gives 464 at offsets 10 and 27 and 456 at offset 31; bytes
  // 18 to 22 stay as the caller zeroed them.
  auto messageLength = static_cast<std::uint32_t>(total - kRequestHeaderSize);
  put16(out + 0, kRequestMark);
  put16(out + 2, 0);
  put32(out + 4, static_cast<std::uint32_t>(total));
  put16(out + 8, kRequestKind);
  put32(out + 10, messageLength);
  put32(out + 14, stage);
  put16(out + 23, type);
  put16(out + 25, flag);
  put32(out + 27, messageLength);
  put16(out + 31, static_cast<std::uint16_t>(messageLength - 8));
}

void SsoExchange::seal(const std::uint8_t* plain, std::uint8_t* sealed, std::size_t length,
                       const std::uint8_t* key, std::size_t keyLength) const {
  CEnDecryptex::shared().encrypt(plain, sealed, length, key, keyLength, nullptr, 0);
}

void SsoExchange::copyServerText(const std::uint8_t* text, std::size_t length) {
  std::memset(errorText_, 0, sizeof errorText_);
  std::size_t n = 0;
  while (n < length && n < kServerTextRoom && text[n] != 0) ++n;
  // Our cut, the host's own cut or the end of what arrived may fall inside a character; the
  // text shown keeps whole characters only.
  auto kept = static_cast<std::int32_t>(n);
  // The macro lowers kept so that a lead byte whose sequence is cut short is dropped; for example
  // 'ab' plus two bytes of a three-byte character gives n = 4 and kept = 2.
  U8_TRUNCATE_IF_INCOMPLETE(text, 0, kept);
  std::memcpy(errorText_, text, static_cast<std::size_t>(kept));
}

std::size_t SsoExchange::buildLoginRequest(std::uint8_t* out) const {
  std::memset(out, 0, kLoginRequestSize);
  writeHeader(out, kLoginRequestSize, kStageLogin, kTypeLogin, 0);
  // Byte 33 is 3 for the email login type and 1 for any other; byte 34 holds the low byte of the
  // type.
  out[33] = loginType_ == kLoginTypeEmail ? 3 : 1;
  out[34] = static_cast<std::uint8_t>(loginType_);
  std::memcpy(out + 35, account_, sizeof account_);
  // The identity record holds a 2-byte length of 130 and the 64-byte account, zero-padded to 144
  // so that it seals as nine 16-byte blocks into bytes 187 to 330.
  std::uint8_t identity[kIdentitySealed] = {};
  put16(identity, kIdentityLength);
  std::memcpy(identity + 2, account_, sizeof account_);
  put32(out + 179, kIdentityLength);
  put32(out + 183, kIdentitySealed);
  seal(identity, out + 187, kIdentitySealed, passwordKey_, 32);
  put16(out + 447, platform_);
  put16(out + 449, kClientKind);
  return kLoginRequestSize;
}

int SsoExchange::readChallenge(const std::uint8_t* data, std::size_t size) {
  Body body{data, size};
  if (!body.has(0, 10)) return kSsoNetworkError;
  std::uint16_t type = body.u16(0);
  std::uint16_t bodyLength = body.u16(kBodyLengthAt);
  if (type == kTypeChallenge) {
    if (bodyLength != kChallengeBodyLength || !holdsMessage(body, bodyLength))
      return kSsoNetworkError;
    std::uint8_t plain[kChallengeRoom];
    if (!openSealed(body, 14, 18, passwordKey_, 32, plain, sizeof plain)) return kSsoNetworkError;
    // The answer is the opened number plus the caller's addend, wrapping modulo 2^32; the cookie
    // at 34 to 37 lies inside the 38 bytes checked.
    answer_ = get32(plain) + answerAddend_;
    cookie_ = body.u32(34);
    OPENSSL_cleanse(plain, sizeof plain);
    return kSsoOk;
  }
  // Any other type counts as a refusal; only the 558-byte form carries a status word and server
  // text, and other lengths refuse without text.
  if (bodyLength != kRefusalBodyLength) return kSsoRefused;
  if (!holdsMessage(body, bodyLength)) return kSsoNetworkError;
  if (body.u32(10) == kBannedRefusal) return kSsoBanned;
  // holdsMessage guaranteed at least 566 bytes here, so size - 46 cannot wrap; copyServerText then
  // stops at a zero or at 511 bytes.
  copyServerText(data + 46, size - 46);
  return kSsoRefused;
}

std::size_t SsoExchange::buildChallengeAnswer(std::uint8_t* out) const {
  std::memset(out, 0, kChallengeAnswerSize);
  writeHeader(out, kChallengeAnswerSize, kStageLogin, kTypeChallengeAnswer, 1);
  put32(out + 33, 4);
  put32(out + 37, kAnswerSealed);
  std::uint8_t plain[kAnswerSealed] = {};
  put32(plain, answer_);
  seal(plain, out + 41, kAnswerSealed, passwordKey_, 32);
  put32(out + 57, cookie_);
  return kChallengeAnswerSize;
}

int SsoExchange::readAuthenticationResult(const std::uint8_t* data, std::size_t size) {
  Body body{data, size};
  if (!body.has(0, 10)) return kSsoNetworkError;
  if (body.u16(0) != kTypeAuthenticationResult ||
      body.u16(kBodyLengthAt) != kAuthenticationBodyLength ||
      !holdsMessage(body, kAuthenticationBodyLength))
    return kSsoNetworkError;
  // A nonzero status at offset 10 ends the exchange as refused and keeps the server text from
  // offset 46, as the challenge refusal does.
  if (body.u32(10) != 0) {
    copyServerText(data + 46, size - 46);
    return kSsoRefused;
  }
  // Reply bytes 8 to 565 are kept so that step 4 can resend the 520 bytes from reply offset 38.
  std::memcpy(authenticationCopy_, data + kBodyLengthAt, sizeof authenticationCopy_);
  // Account records are read before the session key, so a needs-binding result or a malformed
  // record ends the step with no key opened.
  if (int code = readAccountRecords(body.data, body.size)) return code;
  std::uint8_t plain[kSessionKeyRoom];
  bool fits = openSealed(body, 18, 22, passwordKey_, 32, plain, sizeof plain);
  // Up to 64 bytes are opened, but only the first 16 become the session key used from step 4 on.
  if (fits) std::memcpy(sessionKey_, plain, kKeptKey);
  OPENSSL_cleanse(plain, sizeof plain);
  return fits ? kSsoOk : kSsoNetworkError;
}

int SsoExchange::readAccountRecords(const std::uint8_t* data, std::size_t size) {
  Body body{data, size};
  // The flag at 606 lies past the 566 bytes already checked, so 608 bytes must be present.
  if (!body.has(kBoundFlagAt, 2)) return kSsoNetworkError;
  // With the flag zero no records are read and the names stay cleared; only the mobile login type
  // then needs binding.
  if (body.u16(kBoundFlagAt) == 0)
    return loginType_ == kLoginTypeMobile ? kSsoNeedsBinding : kSsoOk;
  // Each record starts with its whole length; the next one starts that far on.
  std::size_t starts[3];
  const std::size_t minimum[3] = {kRecord0Minimum, kRecord1Minimum, kRecord2Minimum};
  std::size_t at = kAccountRecordsAt;
  // Record lengths of 42, 74 and 42 put the records at 566, 608 and 682, ending at 724; a length
  // under its minimum or past the received bytes is a network error.
  for (int i = 0; i < 3; ++i) {
    if (!body.has(at, 2)) return kSsoNetworkError;
    std::size_t length = body.u16(at);
    if (length < minimum[i] || !body.has(at, length)) return kSsoNetworkError;
    starts[i] = at;
    at += length;
  }
  const std::uint8_t* userName = data + starts[1] + 10;
  std::memcpy(result_.userName, userName, sizeof result_.userName);
  result_.userName[sizeof result_.userName - 1] = '\0';
  // The text form encodes the received bytes, so it keeps the last byte that the copy above
  // replaced with a zero.
  base64(userName, sizeof result_.userName, result_.userNameText);
  userId_ = static_cast<std::uint32_t>(get64(data + starts[2] + 2));
  const std::uint8_t* accountName = data + starts[2] + 10;
  std::memcpy(result_.accountName, accountName, sizeof result_.accountName);
  base64(accountName, sizeof result_.accountName, result_.accountNameText);
  // The account name sits in the 128-byte field, padded with the zeros left by clear, and the
  // ticket request and the service login reuse it.
  std::memcpy(nameField_, accountName, sizeof result_.accountName);
  return kSsoOk;
}

std::size_t SsoExchange::buildTicketRequest(std::uint8_t* out) const {
  std::memset(out, 0, kTicketRequestSize);
  writeHeader(out, kTicketRequestSize, kStageTicket, kTypeTicketRequest, 0);
  put32(out + 33, kServiceRecordLength);
  put32(out + 37, kServiceRecordSealed);
  std::uint8_t record[kServiceRecordSealed] = {};
  put16(record, kServiceRecordLength);
  put32(record + 2, serviceId_);
  // The name fills record offsets 66 to 193, so the record ends exactly at its length of 194; the
  // rest up to 256 stays zero for sealing.
  std::memcpy(record + 66, nameField_, sizeof nameField_);
  // Sealed into bytes 41 to 296; the copy below comes from reply offset 38, ends at 558 inside the
  // kept bytes, and fills bytes 297 to 816.
  seal(record, out + 41, kServiceRecordSealed, sessionKey_, 16);
  // The first-ticket words and the first ticket, as the authentication result gave them.
  std::memcpy(out + 297, authenticationCopy_ + 30, 8 + 512);
  return kTicketRequestSize;
}

int SsoExchange::readSecondChallenge(const std::uint8_t* data, std::size_t size) {
  Body body{data, size};
  if (!body.has(0, 2)) return kSsoNetworkError;
  if (body.u16(0) != kTypeSecondChallenge) return kSsoNoSecondChallenge;
  if (!body.has(0, 10) || body.u16(kBodyLengthAt) != kSecondChallengeBodyLength ||
      !holdsMessage(body, kSecondChallengeBodyLength))
    return kSsoNetworkError;
  std::uint8_t plain[kChallengeRoom];
  if (!openSealed(body, 14, 18, sessionKey_, 16, plain, sizeof plain)) return kSsoNetworkError;
  secondAnswer_ = get32(plain) + answerAddend_;
  // The cookie at 35 to 38 ends exactly at the 39 bytes checked; the answer again adds the addend
  // modulo 2^32.
  secondCookie_ = body.u32(35);
  OPENSSL_cleanse(plain, sizeof plain);
  return kSsoOk;
}

std::size_t SsoExchange::buildSecondAnswer(std::uint8_t* out) const {
  std::memset(out, 0, kSecondAnswerSize);
  writeHeader(out, kSecondAnswerSize, kStageTicket, kTypeSecondAnswer, 0);
  put32(out + 33, 4);
  put32(out + 37, kAnswerSealed);
  std::uint8_t plain[kAnswerSealed] = {};
  put32(plain, secondAnswer_);
  // The sealing key is now the 16-byte session key; the cookie after the zero at byte 57 ends at
  // byte 61, the last byte.
  seal(plain, out + 41, kAnswerSealed, sessionKey_, 16);
  out[57] = 0;
  put32(out + 58, secondCookie_);
  return kSecondAnswerSize;
}

int SsoExchange::readServiceTicket(const std::uint8_t* data, std::size_t size) {
  Body body{data, size};
  if (!body.has(0, 10)) return kSsoNetworkError;
  if (body.u16(0) != kTypeServiceTicket || body.u16(kBodyLengthAt) != kServiceTicketBodyLength ||
      !holdsMessage(body, kServiceTicketBodyLength))
    return kSsoNetworkError;
  if (body.u32(10) != 0) return kSsoTicketRefused;
  std::uint8_t plain[kServiceKeyRoom];
  // Up to 32 bytes are opened; the result keeps 16 and records that length in keyLength.
  if (!openSealed(body, 18, 22, sessionKey_, 16, plain, sizeof plain)) return kSsoNetworkError;
  result_.userId = userId_;
  result_.keyLength = kKeptKey;
  std::memset(result_.serviceKey, 0, sizeof result_.serviceKey);
  std::memcpy(result_.serviceKey, plain, kKeptKey);
  OPENSSL_cleanse(plain, sizeof plain);
  // The fields at 38, 42, the ticket from 46, and the words at 563 and 567 end at 571, exactly the
  // 8 + 563 bytes checked.
  result_.ticketWord1 = body.u32(38);
  result_.ticketWord2 = body.u32(42);
  std::memcpy(result_.ticket, data + 46, sizeof result_.ticket);
  result_.ticketWord3 = body.u32(563);
  result_.ticketWord4 = body.u32(567);
  base64(result_.ticket, sizeof result_.ticket, result_.ticketText);
  for (char& c : result_.ticketText)
    if (c == '+') c = '*';
  result_.ticketTextLength =
      static_cast<std::uint32_t>(textLength(result_.ticketText, sizeof result_.ticketText));
  return kSsoOk;
}

std::size_t SsoExchange::buildServiceLogin(std::uint8_t* out) const {
  std::memset(out, 0, kServiceLoginSize);
  writeHeader(out, kServiceLoginSize, kStageService, kTypeServiceLogin, 0);
  put16(out + 33, platform_);
  put64(out + 35, userId_);
  std::memcpy(out + 43, nameField_, sizeof nameField_);
  put32(out + 171, result_.ticketWord1);
  put32(out + 175, result_.ticketWord2);
  std::memcpy(out + 179, result_.ticket, sizeof result_.ticket);
  // Passing through int32 sign-extends the id: 30010 stays 30010, while -1 from the caller fills
  // all 8 bytes with ones.
  auto signedServiceId = static_cast<std::int64_t>(static_cast<std::int32_t>(serviceId_));
  put64(out + 691, static_cast<std::uint64_t>(signedServiceId));
  return kServiceLoginSize;
}

int SsoExchange::readServiceLoginResult(const std::uint8_t* data, std::size_t size) {
  Body body{data, size};
  if (!body.has(0, 2)) return kSsoNetworkError;
  // Only two bytes are needed to see the type; a foreign type is a system error rather than a
  // network error.
  if (body.u16(0) != kTypeServiceLoginResult) return kSsoSystemError;
  if (!body.has(0, 14)) return kSsoNetworkError;
  if (body.u32(10) != 0) {
    // A refusal is a system error whatever its text length claims; the text is what arrived.
    if (body.has(kRefusalTextLengthAt, 4) && body.size > kRefusalTextAt)
      copyServerText(data + kRefusalTextAt, std::min<std::size_t>(body.u32(kRefusalTextLengthAt),
                                                                  body.size - kRefusalTextAt));
    return kSsoSystemError;
  }
  // Here the body length is not matched against a fixed value but shifts the result fields; for
  // example 100 puts the word at 454 and the flag byte at 458, so 459 bytes are needed.
  std::size_t extra = body.u16(kBodyLengthAt);
  if (!body.has(extra + 354, 5)) return kSsoNetworkError;
  result_.serviceWord5 = body.u32(extra + 354);
  result_.serviceFlag = data[extra + 358] == 0 ? 1 : 0;
  return kSsoOk;
}

}  // namespace varsk
