#pragma once

#include <cstddef>
#include <cstdint>

// Byte helpers of the login host's side of the exchange.
namespace sim::loginwire {

void put16(std::uint8_t* p, std::uint16_t v);
void put32(std::uint8_t* p, std::uint32_t v);
void put64(std::uint8_t* p, std::uint64_t v);
std::uint16_t get16(const std::uint8_t* p);
std::uint32_t get32(const std::uint8_t* p);
std::uint64_t get64(const std::uint8_t* p);

// AES in ECB mode without padding over whole 16-byte blocks; the key is 16 or 32 bytes.
bool aesEcb(bool encrypting, const std::uint8_t* key, std::size_t keyLength, const std::uint8_t* in,
            std::uint8_t* out, std::size_t length);
void randomBytes(std::uint8_t* out, std::size_t length);
std::uint32_t randomWord();
bool allZero(const std::uint8_t* p, std::size_t length);

}  // namespace sim::loginwire
