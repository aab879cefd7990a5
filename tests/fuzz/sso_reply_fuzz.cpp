// Arbitrary replies from a login host, fed to the reply framing and to every reply reader of
// the login exchange. The first byte picks the reader and how the exchange was started; the
// second, whether the reply's message type and body length are set right so that the reader
// gets past them and into the fields behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/login/sso/SsoExchange.h"
#include "app/login/sso/SsoFrame.h"

namespace {

struct Expected {
  std::uint16_t type;
  std::uint16_t bodyLength;
};

constexpr Expected kExpected[] = {{12289, 30}, {12292, 558}, {12, 31}, {14, 563}, {37122, 0}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int reader = data[0] % 6;
  const std::uint16_t loginType = (data[0] & 0x80) ? 5 : 1;
  const bool shaped = (data[1] & 1) != 0;
  size -= 2;
  data += 2;

  // An exact-size copy, so that any read past the received bytes is caught.
  auto body = std::make_unique<std::uint8_t[]>(size ? size : 1);
  if (size) std::memcpy(body.get(), data, size);

  if (reader == 5) {
    auto offset = varsk::SsoFrame::bodyOffset(body.get(), size);
    varsk::SsoFrame::contentLength(body.get(), size);
    varsk::SsoFrame::isComplete(body.get(), size);
    if (offset && *offset > size) __builtin_trap();
    return 0;
  }

  if (shaped && size >= 10) {
    const auto& e = kExpected[reader];
    body[0] = static_cast<std::uint8_t>(e.type);
    body[1] = static_cast<std::uint8_t>(e.type >> 8);
    if (e.bodyLength) {
      body[8] = static_cast<std::uint8_t>(e.bodyLength);
      body[9] = static_cast<std::uint8_t>(e.bodyLength >> 8);
    }
  }

  varsk::SsoExchange exchange;
  exchange.begin("fuzz", "0123456789abcdef0123456789abcdef", loginType, 2, 30010, 1831565813u);
  std::uint8_t request[varsk::SsoExchange::kMaxRequestSize];
  int code = 0;
  switch (reader) {
    case 0:
      code = exchange.readChallenge(body.get(), size);
      if (code == 0) exchange.buildChallengeAnswer(request);
      break;
    case 1:
      code = exchange.readAuthenticationResult(body.get(), size);
      if (code == 0) exchange.buildTicketRequest(request);
      break;
    case 2:
      code = exchange.readSecondChallenge(body.get(), size);
      if (code == 0) exchange.buildSecondAnswer(request);
      break;
    case 3:
      code = exchange.readServiceTicket(body.get(), size);
      if (code == 0) exchange.buildServiceLogin(request);
      break;
    case 4:
      code = exchange.readServiceLoginResult(body.get(), size);
      break;
  }
  // The error text always ends inside its room.
  if (std::strlen(exchange.errorText()) >= varsk::SsoExchange::kErrorTextSize) __builtin_trap();
  if (exchange.result().ticketTextLength > 684) __builtin_trap();
  return 0;
}
