/*
 * Wraps ICU, OpenSSL and the platform's text helpers behind the static calls of Tools, none of
 * which keeps any state between calls. Text passes into ICU and back through the two UTF-8
 * converters below. The Base64 helper serves twice: it encodes plain text, and it turns the binary
 * HMAC digest into printable text.
 */
#include "app/toolbox/Tools.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "platform/foundation/Text.h"
#include "shared/Base64.h"
#include "shared/Md5.h"

namespace varsk {

namespace {

// ICU replaces ill-formed UTF-8 in the input with replacement characters rather than failing, so
// the case changes always produce some result.
icu::UnicodeString unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::string Tools::URLEncodedString(std::string_view text) {
  return platform::percentEncode(text, platform::kUrlUnreserved);
}

std::string Tools::URLDecodedString(std::string_view text) {
  // When decoding fails, the input comes back unchanged, so the caller always gets a string.
  // UTF8DecodedString is the variant that reports the failure.
  return platform::percentDecode(text).value_or(std::string(text));
}

std::string Tools::UTF8EncodedString(std::string_view text) {
  return platform::percentEncode(text, platform::kUrlQueryAllowed);
}

std::optional<std::string> Tools::UTF8DecodedString(std::string_view text) {
  return platform::percentDecode(text);
}

std::string Tools::changeToUp(std::string_view text) {
  // The root locale gives the same mapping on every device. Full case mapping can change the
  // length, for example "ß" becomes "SS".
  return utf8(unicode(text).toUpper(icu::Locale::getRoot()));
}

std::string Tools::changeToLow(std::string_view text) {
  return utf8(unicode(text).toLower(icu::Locale::getRoot()));
}

bool Tools::checkSubStrWithStr(std::string_view text, std::string_view part) {
  return !part.empty() && platform::contains(text, part);
}

std::string Tools::BASE64EncodedString(std::string_view text) { return Base64::encode(text); }

std::optional<std::string> Tools::BASE64DecodedString(std::string_view text) {
  auto bytes = Base64::decodeStrict(text);
  // The bytes must both decode and form valid UTF-8. Binary payloads are therefore refused even
  // when their Base64 is well formed.
  if (!bytes || !platform::isValidUtf8(*bytes)) return std::nullopt;
  return bytes;
}

std::string Tools::MD5Encrypt(std::string_view text) { return md5Hex(text); }

std::string Tools::SHA1EncryptWithKey(std::string_view text, std::string_view key) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // An empty key still needs a valid pointer.
  static const char kNoKey = 0;
  if (!HMAC(EVP_sha1(), key.empty() ? &kNoKey : key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &size))
    return {};
  // SHA-1's 20-byte digest becomes 28 Base64 characters. A failed HMAC call returns an empty
  // string instead.
  return Base64::encode(std::string_view(reinterpret_cast<const char*>(mac), size));
}

}  // namespace varsk
