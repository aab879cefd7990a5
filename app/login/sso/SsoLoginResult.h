#pragma once

#include <cstdint>

namespace varsk {

// What a successful login hands its caller. Every field is zero until the step that fills it.
struct SsoLoginResult {
  std::uint64_t userId;         // the kept 32 bits, zero-extended
  std::uint32_t keyLength;      // 16
  std::uint8_t serviceKey[32];  // first 16 bytes used
  std::uint32_t ticketWord1;
  std::uint32_t ticketWord2;
  std::uint8_t ticket[512];  // the raw service ticket
  std::uint32_t ticketWord3;
  std::uint64_t ticketWord4;
  std::uint32_t serviceWord5;
  std::uint16_t serviceFlag;       // 1 when the host's flag byte is 0, else 0
  std::uint32_t ticketTextLength;  // 684
  char ticketText[768];            // Base64 of the ticket with "*" for every "+"
  char userName[64];               // UTF-8, zero-ended
  char userNameText[128];          // Base64 of the 64 user-name bytes
  std::uint8_t accountName[32];
  char accountNameText[65];  // Base64 of the 32 account-name bytes
};

}  // namespace varsk
