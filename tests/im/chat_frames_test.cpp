// The chat payload's layers and the chat frames, built and read: the layouts byte by byte, the
// checksum over the part the server reads, and the length checks that drop a received frame.
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "im/IMHelperTool.h"
#include "shared/im/IMChatFrames.h"
#include "shared/im/IMChatPayload.h"
#include "shared/im/IMChecksum.h"
#include "shared/im/IMFrameDispatcher.h"
#include "tests/im/wire_bytes.h"

using varsk::Bytes;
using varsk::IMChatFrames;
using varsk::IMChatPayload;
using varsk::IMFrameDispatcher;
using namespace imtest;

namespace {

// Four distinct bytes make byte order visible: kMe appears as 0x04, 0x03, 0x02, 0x01 in the inner
// record, least significant first.
constexpr std::uint32_t kMe = 0x01020304;
// 10011 is 0x271B, hence the 0x1B, 0x27 after kMe in the inner record.
constexpr std::uint32_t kFriend = 10011;
constexpr std::uint32_t kTime = 1773108000;
constexpr std::uint32_t kAddress = 0x0100007F;

// The checksum the frame ends with must cover its bytes from `from` on.
void expectSealed(const Bytes& frame, std::size_t from) {
  // The last four bytes hold the checksum, computed over frame[from, end), so header bytes before
  // from stay outside it.
  const std::size_t end = frame.size() - 4;
  EXPECT_EQ(u32At(frame, end),
            varsk::imMessageChecksum(frame.data() + from, static_cast<int>(end - from)));
}
// A received input: routing record, the rest, a checksum.
Bytes chatInput(std::uint16_t length, std::uint8_t kind, const Bytes& rest) {
  // Sixteen bytes: the routing record written at 0, then zeros. Its length field counts these
  // sixteen plus the rest, so a 7-byte rest gives 23; the four bytes appended after are outside
  // that count.
  Bytes routing(16, 0);
  IMChatPayload::putRouting(routing, 0, {length, 2, kind, kFriend, kMe});
  return concat(concat(routing, rest), {0xDE, 0xAD, 0xBE, 0xEF});
}
// The u16 at 48 declares the size of the chat input that follows, trailing four bytes included; a
// 16 + 7 + 4 input matches 27.
Bytes offlineInput(const Bytes& chat, std::uint16_t declared) {
  Bytes head(52, 0);
  varsk::putU16(head, 48, declared);
  return concat(head, chat);
}

}  // namespace

// The inner record is byte 2, seven zeros, kMe at 8, kFriend at 12, the UTF-16LE text and a zero
// unit: 18 + 4 = 22 bytes. The payload stores its offset 94 at 0 and its length at 92, then two
// send times, 94 + 22 + 8 = 124. A 150-unit text gives 94 + 318 + 8 = 420.
TEST(IMChatPayloadTest, AMessagePayloadIsRecordTextAndTwoSendTimes) {
  const Bytes text = varsk::utf16leBytes("你好");
  const Bytes inner = IMChatPayload::innerRecord(kMe, kFriend, text);
  EXPECT_EQ(inner, (Bytes{2,    0,    0,    0, 0, 0,    0,    0,    0x04, 0x03, 0x02,
                          0x01, 0x1B, 0x27, 0, 0, 0x60, 0x4F, 0x7D, 0x59, 0,    0}));

  const Bytes b = IMChatPayload::payload(kMe, kFriend, kTime, text);
  ASSERT_EQ(b.size(), 124u);
  EXPECT_EQ(u16At(b, 0), 94);
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(b[3], 0);
  EXPECT_EQ(u32At(b, 4), 9u);
  EXPECT_EQ(slice(b, 8, 72), Bytes(72, 0));
  EXPECT_EQ(u32At(b, 80), kTime);
  EXPECT_EQ(u32At(b, 84), kMe);
  EXPECT_EQ(u32At(b, 88), 0u);
  EXPECT_EQ(u16At(b, 92), 22);
  EXPECT_EQ(slice(b, 94, 22), inner);
  EXPECT_EQ(u32At(b, 116), kTime);
  EXPECT_EQ(u32At(b, 120), kTime);

  // The longest text a player sends, 150 units, makes 420 bytes.
  EXPECT_EQ(IMChatPayload::payload(kMe, kFriend, kTime, varsk::utf16leBytes(std::string(150, 'x')))
                .size(),
            420u);
}

// Content is the text plus its zero unit, so {0x41, 0} opens as {0x41, 0, 0, 0}. A 1022-byte text
// plus its unit fills the 1024-byte area; 1024 bytes plus the unit overflow it.
TEST(IMChatPayloadTest, OpeningGivesTheTextWithItsZeroUnitAndTheTrailer) {
  auto opened = IMChatPayload::open(IMChatPayload::payload(kFriend, kMe, kTime, {0x41, 0}));
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->content, (Bytes{0x41, 0, 0, 0}));
  Bytes trailer(8);
  varsk::putU32(trailer, 0, kTime);
  varsk::putU32(trailer, 4, kTime);
  EXPECT_EQ(opened->trailer, trailer);

  // Content fills the 1024-byte area at most.
  EXPECT_TRUE(IMChatPayload::open(IMChatPayload::payload(kFriend, kMe, kTime, Bytes(1022, 0x31))));

  auto withInnerLength = [](std::uint16_t h) {
    Bytes b = IMChatPayload::payload(kFriend, kMe, kTime, {0x41, 0});
    varsk::putU16(b, 92, h);
    return b;
  };
  struct Case {
    const char* name;
    Bytes payload;
  };
  // An empty text gives 94 + 18 + 8 = 120 bytes and is dropped. The {0x41, 0} payload is 122
  // bytes, so inner length 29 runs one byte past it, while 28 ends exactly at its end.
  const Case dropped[] = {
      {"an empty text (120 bytes)", IMChatPayload::payload(kFriend, kMe, kTime, {})},
      {"inner length 16", withInnerLength(16)},
      {"inner record past the payload", withInnerLength(122 - 94 + 1)},
      {"content past the area", IMChatPayload::payload(kFriend, kMe, kTime, Bytes(1024, 0x31))},
  };
  for (const auto& c : dropped) EXPECT_FALSE(IMChatPayload::open(c.payload)) << c.name;
  // An inner length that ends exactly at the payload's end is still inside it.
  EXPECT_TRUE(IMChatPayload::open(withInnerLength(122 - 94)));
}

// Five content bytes make a 57-byte frame, the 57 in its header. The u16 at 12 counts from 24 (33
// = 5 + 28), the routing length counts from 28 (25 = 5 + 20), and the checksum covers from 24.
TEST(IMChatFramesTest, OnlineMessageFrame) {
  const Bytes c = {0xB0, 0xA8, 0xC2, 0x00, 0x55};
  const Bytes f = IMChatFrames::online(kMe, kFriend, kAddress, 124, c);
  ASSERT_EQ(f.size(), c.size() + 52);
  EXPECT_EQ(slice(f, 0, 8), (Bytes{0x41, 0x60, 2, 0, 57, 0, 0, 0}));
  EXPECT_EQ(u16At(f, 8), 16);
  EXPECT_EQ(u16At(f, 10), 1);
  EXPECT_EQ(u16At(f, 12), c.size() + 28);
  EXPECT_EQ(u16At(f, 14), 1);
  EXPECT_EQ(u32At(f, 16), 0u);
  EXPECT_EQ(u32At(f, 20), kAddress);
  EXPECT_EQ(u32At(f, 24), kFriend);
  EXPECT_EQ(IMChatPayload::readRouting(&f[28]),
            (varsk::IMChatRouting{static_cast<std::uint16_t>(c.size() + 20), 2, 1, kMe, kFriend}));
  EXPECT_EQ(u32At(f, 40), 0u);
  EXPECT_EQ(u32At(f, 44), 124u);
  EXPECT_EQ(slice(f, 48, c.size()), c);
  expectSealed(f, 24);
}

// The offline frame adds 92 bytes. The name field holds 32 bytes, 16 UTF-16 units, so the
// seventeenth character is cut. The u16 at 64 counts from 68 (27 = 3 + 24), where the checksum
// also starts.
TEST(IMChatFramesTest, OfflineMessageFrameCarriesSendTimeAndStoredName) {
  const Bytes c = {1, 2, 3};
  // The name is cut to its 32-byte field.
  const Bytes f = IMChatFrames::offline(kMe, 0xA1B2C3D4, kTime, kFriend,
                                        "一二三四五六七八九十一二三四五六七", 124, c);
  ASSERT_EQ(f.size(), c.size() + 92);
  EXPECT_EQ(u16At(f, 0), 0x603B);
  EXPECT_EQ(u16At(f, 2), 2);
  EXPECT_EQ(u32At(f, 4), c.size() + 92);
  EXPECT_EQ(u32At(f, 8), kMe);
  EXPECT_EQ(u32At(f, 12), 0xA1B2C3D4u);
  EXPECT_EQ(u32At(f, 16), kTime);
  EXPECT_EQ(u32At(f, 20), kMe);
  EXPECT_EQ(slice(f, 24, 32), varsk::utf16leBytes("一二三四五六七八九十一二三四五六"));
  EXPECT_EQ(u32At(f, 56), kFriend);
  EXPECT_EQ(u32At(f, 60), 0u);
  EXPECT_EQ(u16At(f, 64), c.size() + 24);
  EXPECT_EQ(u16At(f, 66), 0);
  EXPECT_EQ(IMChatPayload::readRouting(&f[68]),
            (varsk::IMChatRouting{static_cast<std::uint16_t>(c.size() + 20), 2, 1, kMe, kFriend}));
  EXPECT_EQ(u32At(f, 84), 124u);
  EXPECT_EQ(slice(f, 88, c.size()), c);
  expectSealed(f, 68);
}

// The receipt carries the two send times compressed by encodeSendData: 8 at 44 is their size
// before compression, the compressed size follows at 48, and decodeRecData of the bytes from 52
// returns the trailer. Its routing's third field is 2, against 1 for a message.
TEST(IMChatFramesTest, ReceiptFrameEchoesTheCompressedTrailer) {
  Bytes trailer(8);
  varsk::putU32(trailer, 0, kTime);
  varsk::putU32(trailer, 4, kTime);
  const Bytes c = *varsk::IMHelperTool::encodeSendData(trailer);
  const Bytes f = IMChatFrames::receipt(kMe, kFriend, kAddress, c);
  ASSERT_EQ(f.size(), c.size() + 56);
  EXPECT_EQ(u16At(f, 0), 0x6041);
  EXPECT_EQ(u32At(f, 4), c.size() + 56);
  EXPECT_EQ(u16At(f, 8), 16);
  EXPECT_EQ(u16At(f, 12), c.size() + 32);
  EXPECT_EQ(u32At(f, 20), kAddress);
  EXPECT_EQ(u32At(f, 24), kFriend);
  EXPECT_EQ(IMChatPayload::readRouting(&f[28]),
            (varsk::IMChatRouting{static_cast<std::uint16_t>(c.size() + 24), 2, 2, kMe, kFriend}));
  EXPECT_EQ(u32At(f, 44), 8u);
  EXPECT_EQ(u32At(f, 48), c.size());
  EXPECT_EQ(varsk::IMHelperTool::decodeRecData(slice(f, 52, c.size())), trailer);
  expectSealed(f, 24);
}

// A received frame is kept only when every length agrees. The routing length must be 16 plus the
// rest (23 here), the third routing field 1 or 2, a receipt's second u32 its block's size, and a
// kept frame's declared size its chat input's. Any of these off by one, a receipt inside a kept
// frame, or a 24-byte input drops the frame.
TEST(IMChatFramesTest, ReceivedFramesPassTheirLengthChecks) {
  const Bytes block = {9, 8, 7};
  Bytes lengthThenBlock(4);
  varsk::putU32(lengthThenBlock, 0, 124);
  lengthThenBlock = concat(lengthThenBlock, block);
  const Bytes message = chatInput(23, 1, lengthThenBlock);

  auto live = IMFrameDispatcher::decodeTcpFrame(serverFrame(0x603A, message));
  ASSERT_TRUE(live && std::holds_alternative<varsk::IMChatMessage>(*live));
  const auto& m = std::get<varsk::IMChatMessage>(*live);
  // The decoded routing keeps the sender's order, kFriend then kMe.
  EXPECT_EQ(m.routing, (varsk::IMChatRouting{23, 2, 1, kFriend, kMe}));
  EXPECT_EQ(m.payloadLength, 124u);
  EXPECT_EQ(m.compressed, block);

  // 27 = 16 + 7 + 4: the declared size covers the four trailing bytes too.
  auto kept = IMFrameDispatcher::decodeTcpFrame(serverFrame20(0x6033, offlineInput(message, 27)));
  ASSERT_TRUE(kept && std::holds_alternative<varsk::IMOfflineChatMessage>(*kept));
  EXPECT_EQ(std::get<varsk::IMOfflineChatMessage>(*kept).compressed, block);

  Bytes eightThenBlock(8);
  varsk::putU32(eightThenBlock, 0, 8);
  varsk::putU32(eightThenBlock, 4, 3);
  const Bytes receipt = chatInput(27, 2, concat(eightThenBlock, block));
  auto answered = IMFrameDispatcher::decodeTcpFrame(serverFrame(0x603A, receipt));
  ASSERT_TRUE(answered && std::holds_alternative<varsk::IMChatReceipt>(*answered));
  EXPECT_EQ(std::get<varsk::IMChatReceipt>(*answered).compressed, block);

  Bytes wrongBlockLength = eightThenBlock;
  varsk::putU32(wrongBlockLength, 4, 4);
  struct Case {
    const char* name;
    Bytes frame;
  };
  const Case dropped[] = {
      {"routing length one short", serverFrame(0x603A, chatInput(22, 1, lengthThenBlock))},
      {"routing length one over", serverFrame(0x603A, chatInput(24, 1, lengthThenBlock))},
      {"neither message nor receipt", serverFrame(0x603A, chatInput(23, 3, lengthThenBlock))},
      {"no more than 24 bytes", serverFrame(0x603A, chatInput(20, 1, {0, 0, 0, 0}))},
      {"receipt block of another length",
       serverFrame(0x603A, chatInput(27, 2, concat(wrongBlockLength, block)))},
      {"kept: rest of another length", serverFrame20(0x6033, offlineInput(message, 28))},
      {"kept: rest of 24 bytes",
       serverFrame20(0x6033, offlineInput(chatInput(20, 1, {0, 0, 0, 0}), 24))},
      {"kept: a receipt", serverFrame20(0x6033, offlineInput(receipt, 31))},
  };
  for (const auto& c : dropped) EXPECT_FALSE(IMFrameDispatcher::decodeTcpFrame(c.frame)) << c.name;
}
