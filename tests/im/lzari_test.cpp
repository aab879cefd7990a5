#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "im/IMHelperTool.h"
#include "shared/im/Lzari.h"

using varsk::Bytes;
using varsk::IMHelperTool;

namespace {

Bytes repeat(std::initializer_list<std::uint8_t> unit, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), unit);
  return out;
}

enum class Kind { Random, FewLetters, ChatText };

Bytes sample(Kind kind, std::size_t length, std::mt19937& rng) {
  Bytes out(length);
  for (std::size_t i = 0; i < length; ++i) {
    switch (kind) {
      case Kind::Random:
        out[i] = static_cast<std::uint8_t>(rng());
        break;
      case Kind::FewLetters:
        out[i] = static_cast<std::uint8_t>('a' + rng() % 4);
        break;
      case Kind::ChatText:  // UTF-16LE of CJK text with some ASCII, as chat payloads carry
        out[i] = (i % 2 == 0) ? static_cast<std::uint8_t>(rng() % 64)
                              : static_cast<std::uint8_t>(rng() % 3 == 0 ? 0x00 : 0x4E + rng() % 8);
        break;
    }
  }
  return out;
}

}  // namespace

TEST(LzariTest, KnownBlocksAreCodedBitForBit) {
  struct Case {
    const char* name;
    Bytes input;
    Bytes block;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {0x00, 0x00, 0x00, 0x00}},
      {"one byte", {0x41}, {0x01, 0x00, 0x00, 0x00, 0xCA, 0x80}},
      {"abc", {0x61, 0x62, 0x63}, {0x03, 0x00, 0x00, 0x00, 0xB0, 0xA8, 0xC2, 0x00}},
      {"ten a", Bytes(10, 0x61), {0x0A, 0x00, 0x00, 0x00, 0xB0, 0x3C, 0x6A, 0xC0}},
      {"abc six times",
       repeat({0x61, 0x62, 0x63}, 6),
       {0x12, 0x00, 0x00, 0x00, 0xB0, 0xA8, 0xC1, 0xDD, 0x72, 0xF0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = IMHelperTool::encodeSendData(c.input);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(*block, c.block);
    auto decoded = IMHelperTool::decodeRecData(c.block);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, c.input);
  }
}

TEST(LzariTest, EveryLengthUpToTheCapacityRoundTrips) {
  std::mt19937 rng(20260310);
  for (Kind kind : {Kind::Random, Kind::FewLetters, Kind::ChatText}) {
    for (std::size_t length = 0; length <= IMHelperTool::kCodecCapacity; ++length) {
      Bytes input = sample(kind, length, rng);
      auto block = IMHelperTool::encodeSendData(input);
      if (kind == Kind::Random && length > 1900) {
        // Incompressible input grows by about 3 percent; near the capacity it may not fit.
        if (!block) continue;
      }
      ASSERT_TRUE(block.has_value()) << "kind " << int(kind) << " length " << length;
      ASSERT_LE(block->size(), static_cast<std::size_t>(IMHelperTool::kCodecCapacity));
      auto decoded = IMHelperTool::decodeRecData(*block);
      ASSERT_TRUE(decoded.has_value()) << "kind " << int(kind) << " length " << length;
      ASSERT_EQ(*decoded, input) << "kind " << int(kind) << " length " << length;
    }
  }
}

TEST(LzariTest, InputThatWouldNotFitGivesNothingAndWritesNothingPastTheArea) {
  std::mt19937 rng(1);
  EXPECT_FALSE(IMHelperTool::encodeSendData(sample(Kind::Random, 2000, rng)).has_value());
  EXPECT_FALSE(IMHelperTool::encodeDataWithChar(nullptr, -1).has_value());

  // The codec itself stops at the capacity it is given.
  Bytes input = sample(Kind::Random, 300, rng);
  for (std::int32_t capacity : {0, 3, 4, 5, 100, 305}) {
    SCOPED_TRACE(capacity);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(capacity) + 64, 0xEE);
    varsk::LzariState state{};
    std::int32_t length = capacity;
    EXPECT_EQ(varsk::lzariEncode(state, input.data(), 300, out.data(), &length),
              varsk::kLzariFailed);
    for (std::size_t i = static_cast<std::size_t>(capacity); i < out.size(); ++i) {
      ASSERT_EQ(out[i], 0xEE) << "byte " << i << " written past the capacity";
    }
  }
}

TEST(LzariTest, AnyLeftoverStateStillGivesABlockThatDecodes) {
  // Ring bytes the input never reaches keep what the record held; they may change the choice
  // between equal matches but never what the block decodes to.
  std::mt19937 rng(5);
  for (std::size_t length : {1u, 7u, 59u, 60u, 61u, 420u}) {
    Bytes input = sample(Kind::FewLetters, length, rng);
    varsk::LzariState dirty;
    std::memset(&dirty, 0x61, sizeof dirty);
    std::uint8_t out[IMHelperTool::kCodecCapacity];
    std::int32_t outLength = IMHelperTool::kCodecCapacity;
    varsk::lzariInit(dirty);
    ASSERT_EQ(
        varsk::lzariEncode(dirty, input.data(), static_cast<std::int32_t>(length), out, &outLength),
        varsk::kLzariCoded);
    auto decoded = IMHelperTool::decodeRecData(Bytes(out, out + outLength));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, input) << length;
    // The zeroed record the wrappers use gives the same block every time.
    EXPECT_EQ(IMHelperTool::encodeSendData(input), IMHelperTool::encodeSendData(input));
  }
}

TEST(LzariTest, BlocksCutShortAreRefused) {
  std::mt19937 rng(11);
  for (Kind kind : {Kind::Random, Kind::FewLetters, Kind::ChatText}) {
    Bytes input = sample(kind, 700, rng);
    auto block = IMHelperTool::encodeSendData(input);
    ASSERT_TRUE(block.has_value());
    // Up to two bytes of look-ahead past the end are legitimate; a block missing more than
    // that runs out of bits before its length is reached.
    for (std::size_t keep = 0; keep + 3 <= block->size(); ++keep) {
      Bytes cut(block->begin(), block->begin() + static_cast<std::ptrdiff_t>(keep));
      ASSERT_FALSE(IMHelperTool::decodeRecData(cut).has_value())
          << "kind " << int(kind) << " kept " << keep << " of " << block->size();
    }
  }
}

TEST(LzariTest, DeclaredLengthsBeyondTheAreaAreRefusedBeforeDecoding) {
  auto withLength = [](std::uint32_t length) {
    Bytes block(64, 0x5A);
    for (int i = 0; i < 4; ++i) block[i] = static_cast<std::uint8_t>(length >> (8 * i));
    return block;
  };
  EXPECT_FALSE(IMHelperTool::decodeRecData(withLength(2049)).has_value());
  EXPECT_FALSE(IMHelperTool::decodeRecData(withLength(0x80000000u)).has_value());
  EXPECT_FALSE(IMHelperTool::decodeRecData(withLength(0xFFFFFFFFu)).has_value());
  // Shorter than its length field: nothing to read.
  EXPECT_FALSE(IMHelperTool::decodeRecData(Bytes{0x01, 0x00, 0x00}).has_value());
  EXPECT_FALSE(IMHelperTool::decodeRecData(Bytes{}).has_value());
  // A length field of 0 is an empty payload whatever follows.
  auto empty = IMHelperTool::decodeRecData(Bytes{0, 0, 0, 0, 0xFF});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());

  // The codec refuses a length its caller's area cannot hold.
  Bytes block = *IMHelperTool::encodeSendData(Bytes(100, 0x41));
  std::uint8_t out[99];
  std::int32_t length = 99;
  varsk::LzariState state{};
  EXPECT_EQ(varsk::lzariDecode(state, block.data(), static_cast<std::int32_t>(block.size()), out,
                               &length),
            varsk::kLzariFailed);
}

TEST(LzariTest, DamagedBlocksNeverWritePastTheArea) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 3000; ++trial) {
    Kind kind = static_cast<Kind>(trial % 3);
    std::size_t size = 1 + rng() % 600;
    Bytes input = sample(kind, size, rng);
    Bytes block = *IMHelperTool::encodeSendData(input);
    for (int flips = 1 + static_cast<int>(rng() % 4); flips > 0; --flips)
      block[4 + rng() % (block.size() - 4)] ^= static_cast<std::uint8_t>(1 + rng() % 255);

    // Decode into an area exactly as large as the declared length, with a guard behind it.
    std::vector<std::uint8_t> out(size + 64, 0xEE);
    auto capacity = static_cast<std::int32_t>(size);
    varsk::LzariState state{};
    int rc = varsk::lzariDecode(state, block.data(), static_cast<std::int32_t>(block.size()),
                                out.data(), &capacity);
    for (std::size_t i = size; i < out.size(); ++i) {
      ASSERT_EQ(out[i], 0xEE) << "trial " << trial;
    }
    if (rc == varsk::kLzariCoded) {
      EXPECT_EQ(capacity, static_cast<std::int32_t>(size));
    }

    // Through the wrapper a damaged block gives nothing or at most 59 bytes past its length.
    auto decoded = IMHelperTool::decodeRecData(block);
    if (decoded) {
      EXPECT_GE(decoded->size(), size);
      EXPECT_LE(decoded->size(), size + 59);
    }
  }
}
