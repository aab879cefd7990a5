/*
 * Checks the IM wire format in both directions with byte-exact frames. IMFrameBuilder's request
 * frames are compared field by field at fixed offsets: all numbers are little-endian, names are
 * UTF-16, and fixed-size fields are cut or zero-padded. IMFrameDispatcher's decodeTcpFrame and
 * decodeUdpDatagram receive bodies wrapped by the shared wire helpers, and each must return the
 * matching IMServerEvent alternative or nothing. The server-frame tests also pin the shortest body
 * each command accepts, and show that cut frames, unknown commands and commands the client only
 * sends are all dropped.
 */
#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "im/IMHelperTool.h"
#include "im/Person.h"
#include "shared/im/IMCommand.h"
#include "shared/im/IMFrameBuilder.h"
#include "shared/im/IMFrameDispatcher.h"
#include "shared/im/IMFrameReader.h"
#include "tests/im/wire_bytes.h"

using varsk::Bytes;
using varsk::IMCommand;
using varsk::IMFrameBuilder;
using varsk::IMFrameDispatcher;

using namespace imtest;

namespace {

constexpr std::uint32_t kMyId = 0x01020304;  // bytes 04 03 02 01
constexpr std::uint32_t kCheck = 0xA1B2C3D4;

// Unwraps the expected event kind. On a missing or different event it records a failure and
// returns a default T so the test goes on, which also lets a bare call serve as a check of the
// kind alone.
template <typename T>
T as(const std::optional<varsk::IMServerEvent>& event) {
  if (!event || !std::holds_alternative<T>(*event)) {
    ADD_FAILURE() << "not the expected event";
    return T();
  }
  return std::get<T>(*event);
}

// Standard Base64 with padding, used to give login its ticket text: 3 bytes become 4 characters, a
// 2-byte tail becomes 3 characters and "=", and a 1-byte tail becomes 2 characters and "==". The
// 10-byte ticket gives 12 + 4 = 16 characters and the 200-byte one 264 + 4 = 268.
Bytes base64(const Bytes& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Bytes out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int k = 3; k >= 0; --k) out.push_back(kAlphabet[(v >> (6 * k)) & 63]);
  }
  if (i < bytes.size()) {
    std::uint32_t v = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Fills bytes with the position-dependent pattern i * 7 + 1 modulo 256, so a copy taken from the
// wrong offset differs from the expected slice.
Bytes ticketOf(std::size_t size) {
  Bytes t(size);
  for (std::size_t i = 0; i < size; ++i) t[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return t;
}

}  // namespace

// ---- requests ----

TEST(IMRequestFrameTest, LookupRequestIs28Bytes) {
  // The frame is command 0x6177 as 77 61, then 2, the total length 28 as a 32-bit word, 28 again
  // as a 16-bit word, and kMyId at offset 10; the rest is zero padding.
  Bytes expected = {0x77, 0x61, 0x02, 0x00, 0x1C, 0x00, 0x00,
                    0x00, 0x1C, 0x00, 0x04, 0x03, 0x02, 0x01};
  expected.resize(28, 0);
  EXPECT_EQ(IMFrameBuilder::lookup(kMyId), expected);
}

TEST(IMRequestFrameTest, LoginFrameIsAlways784BytesWithNameAndTicketsCut) {
  struct Case {
    const char* name;
    std::string userName;
    std::string ticketBase64;
    Bytes nameField;  // expected 32 bytes at 36
    Bytes ticket;     // expected 128 bytes at 492 and at 656
  };
  Bytes longTicket = ticketOf(200);
  Bytes shortTicket = ticketOf(10);
  Bytes cutName = varsk::utf16leBytes("abcdefghijklmnop");  // 16 units of the 20
  Bytes shortName = varsk::utf16leBytes("玩家7");
  shortName.resize(32, 0);
  Bytes cutLong(longTicket.begin(), longTicket.begin() + 128);
  Bytes paddedShort = shortTicket;
  paddedShort.resize(128, 0);
  // The name field holds 16 UTF-16 units, so a 20-letter name is cut and a 3-unit name is
  // zero-padded. The decoded ticket is cut or padded to 128 bytes, and text that is not Base64
  // leaves both ticket copies all zero.
  const std::vector<Case> cases = {
      {"long name, long ticket", "abcdefghijklmnopqrst", text(base64(longTicket)), cutName,
       cutLong},
      {"short name, short ticket", "玩家7", text(base64(shortTicket)), shortName, paddedShort},
      {"undecodable ticket", "玩家7", "not*base64!", shortName, Bytes(128, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes frame = IMFrameBuilder::login(kMyId, c.userName, c.ticketBase64);
    ASSERT_EQ(frame.size(), 784u);
    EXPECT_EQ(u16At(frame, 0), 0x601F);
    EXPECT_EQ(u16At(frame, 2), 2);
    EXPECT_EQ(u32At(frame, 4), 784u);
    EXPECT_TRUE(allZero(frame, 8, 16));
    EXPECT_EQ(u32At(frame, 16), kMyId);
    EXPECT_TRUE(allZero(frame, 20, 36));
    EXPECT_EQ(slice(frame, 36, 32), c.nameField);
    EXPECT_TRUE(allZero(frame, 68, 127));
    EXPECT_EQ(frame[127], 1);
    EXPECT_TRUE(allZero(frame, 128, 468));
    EXPECT_EQ(u32At(frame, 468), kMyId);
    EXPECT_TRUE(allZero(frame, 472, 492));
    EXPECT_EQ(slice(frame, 492, 128), c.ticket);
    EXPECT_TRUE(allZero(frame, 620, 656));
    EXPECT_EQ(slice(frame, 656, 128), c.ticket);
  }
}

TEST(IMRequestFrameTest, LeadBlockRequestsAndKeepAlive) {
  struct Case {
    Bytes frame;
    std::uint16_t command;
  };
  // Logout, friend-list and end-of-list requests share one 20-byte layout: command, 2, length, the
  // id at 8, the check number at 12 and a zero word at 16.
  for (const auto& c : std::vector<Case>{{IMFrameBuilder::logout(kMyId, kCheck), 0x6020},
                                         {IMFrameBuilder::friendList(kMyId, kCheck), 0x6031},
                                         {IMFrameBuilder::endFriendList(kMyId, kCheck), 0x6038}}) {
    ASSERT_EQ(c.frame.size(), 20u);
    EXPECT_EQ(u16At(c.frame, 0), c.command);
    EXPECT_EQ(u16At(c.frame, 2), 2);
    EXPECT_EQ(u32At(c.frame, 4), 20u);
    EXPECT_EQ(u32At(c.frame, 8), kMyId);
    EXPECT_EQ(u32At(c.frame, 12), kCheck);
    EXPECT_EQ(u32At(c.frame, 16), 0u);
  }

  // keepAlive is 76 bytes, and its only non-zero byte after the id and check number is the 2 at
  // offset 48.
  Bytes keepAlive = IMFrameBuilder::keepAlive(kMyId, kCheck);
  ASSERT_EQ(keepAlive.size(), 76u);
  EXPECT_EQ(u16At(keepAlive, 0), 0x6021);
  EXPECT_EQ(u32At(keepAlive, 4), 76u);
  EXPECT_EQ(u32At(keepAlive, 8), kMyId);
  EXPECT_EQ(u32At(keepAlive, 12), kCheck);
  EXPECT_TRUE(allZero(keepAlive, 16, 48));
  EXPECT_EQ(keepAlive[48], 2);
  EXPECT_TRUE(allZero(keepAlive, 49, 76));

  // The friend id given to modifyFriend lands at offset 20, followed by a zero word.
  Bytes modify = IMFrameBuilder::modifyFriend(kMyId, kCheck, 77);
  ASSERT_EQ(modify.size(), 28u);
  EXPECT_EQ(u16At(modify, 0), 0x603C);
  EXPECT_EQ(u32At(modify, 4), 28u);
  EXPECT_EQ(u32At(modify, 20), 77u);
  EXPECT_EQ(u32At(modify, 24), 0u);
}

TEST(IMRequestFrameTest, NicknameSearchCarriesNoCheckNumber) {
  // The bytes are command 0x6036, 2, length 22, the id, a zero 16-bit word, then the name's byte
  // length 6 and its UTF-16 units.
  Bytes frame = IMFrameBuilder::searchUser(kMyId, "abc");
  Bytes expected = {0x36, 0x60, 0x02, 0x00, 22, 0,    0, 0,    0x04, 0x03, 0x02,
                    0x01, 0,    0,    6,    0,  0x61, 0, 0x62, 0,    0x63, 0};
  EXPECT_EQ(frame, expected);
  // An empty name leaves only the 16-byte head, with a name length of 0.
  Bytes empty = IMFrameBuilder::searchUser(kMyId, "");
  EXPECT_EQ(empty.size(), 16u);
  EXPECT_EQ(u16At(empty, 14), 0);
}

TEST(IMRequestFrameTest, FriendRequestCopiesTheSearchReplyAndGreets) {
  // addFriend reads only the first 44 bytes: 0–3 give the id, 4–35 the name and 40–43 a field
  // copied unread, while 36–39 are skipped.
  Bytes reply(421, 0);
  varsk::putU32(reply, 0, 0x0A0B0C0D);
  put(reply, 4, varsk::utf16leBytes("某位玩家"));
  reply[36] = 0x55;  // not copied
  put(reply, 40, {0xE1, 0xE2, 0xE3, 0xE4});
  auto frame = IMFrameBuilder::addFriend(kMyId, kCheck, reply);
  ASSERT_TRUE(frame.has_value());
  const Bytes& f = *frame;
  ASSERT_EQ(f.size(), 94u);
  EXPECT_EQ(u16At(f, 0), 0x6023);
  EXPECT_EQ(u32At(f, 4), 94u);
  EXPECT_EQ(u32At(f, 8), kMyId);
  EXPECT_EQ(u32At(f, 12), kCheck);
  EXPECT_EQ(u32At(f, 16), 0u);
  EXPECT_EQ(u32At(f, 20), kMyId);
  EXPECT_EQ(u32At(f, 24), 0x0A0B0C0Du);
  EXPECT_EQ(slice(f, 28, 32), slice(reply, 4, 32));
  Bytes group = {'m', 'y', 'f', 'r', 'i', 'e', 'n', 'd'};
  group.resize(20, 0);
  EXPECT_EQ(slice(f, 60, 20), group);
  EXPECT_EQ(slice(f, 80, 4), (Bytes{0xE1, 0xE2, 0xE3, 0xE4}));
  EXPECT_EQ(u16At(f, 84), 6);
  EXPECT_EQ(u16At(f, 86), 0);
  // The greeting's byte length 6 at offset 84 covers U+4F60, U+597D and a zero terminator unit,
  // which follow a zero 16-bit word.
  EXPECT_EQ(slice(f, 88, 6), (Bytes{0x60, 0x4F, 0x7D, 0x59, 0x00, 0x00}));

  // A 43-byte reply is one byte short of the 44 that addFriend copies from, so no frame is built.
  EXPECT_FALSE(IMFrameBuilder::addFriend(kMyId, kCheck, Bytes(43, 1)).has_value());
}

TEST(IMRequestFrameTest, AnswerEchoesTheRequestRecord) {
  // Record bytes run 1 to 72, so each copied slice can be told apart.
  Bytes record(72);
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i + 1);
  for (int answer : {0, 1}) {
    auto frame = IMFrameBuilder::addFriendAnswer(kMyId, kCheck, record, answer);
    ASSERT_TRUE(frame.has_value());
    const Bytes& f = *frame;
    ASSERT_EQ(f.size(), 120u);
    EXPECT_EQ(u16At(f, 0), 0x6025);
    EXPECT_EQ(u32At(f, 4), 120u);
    EXPECT_EQ(u32At(f, 12), kCheck);
    // The answer echoes record bytes 0–19 at 20, 20–51 at 60 and 52–67 at 101, with the answer
    // byte at 100; record bytes 68–71 are not copied.
    EXPECT_EQ(slice(f, 20, 20), slice(record, 0, 20));
    EXPECT_EQ(text(slice(f, 40, 8)), "myfriend");
    EXPECT_TRUE(allZero(f, 48, 60));
    EXPECT_EQ(slice(f, 60, 32), slice(record, 20, 32));
    EXPECT_EQ(u32At(f, 92), kMyId);
    EXPECT_TRUE(allZero(f, 96, 100));
    EXPECT_EQ(f[100], answer);
    EXPECT_EQ(slice(f, 101, 16), slice(record, 52, 16));
    EXPECT_TRUE(allZero(f, 117, 120));
  }
  // A record shorter than 72 bytes gives no frame.
  EXPECT_FALSE(IMFrameBuilder::addFriendAnswer(kMyId, kCheck, Bytes(71, 1), 0).has_value());
}

TEST(IMRequestFrameTest, DeleteFrameTakesTheStoredFriend) {
  // The group is cut by bytes, as substr(0, 20) shows, so the seventh three-byte character is
  // split.
  const std::string group = "一个很长的分组名字超过二十字节";  // cut to 20 bytes
  // The ids arrive as decimal text: 3000000000 is kept as the unsigned word, and -939326975 is
  // 0xC8030201, stored as the bytes 01 02 03 C8.
  Bytes f = IMFrameBuilder::deleteFriend(kMyId, kCheck,
                                         "3000000000",  // above the signed range
                                         "-939326975",  // 1.2.3.200 read as a signed integer
                                         group);
  ASSERT_EQ(f.size(), 52u);
  EXPECT_EQ(u16At(f, 0), 0x6027);
  EXPECT_EQ(u32At(f, 4), 52u);
  EXPECT_EQ(u32At(f, 20), kMyId);
  EXPECT_EQ(u32At(f, 24), 3000000000u);
  EXPECT_EQ(u32At(f, 28), 0xC8030201u);
  EXPECT_EQ(text(slice(f, 32, 20)), group.substr(0, 20));

  // Empty text gives zero ids and an empty group.
  Bytes empty = IMFrameBuilder::deleteFriend(kMyId, kCheck, "", "", "");
  EXPECT_TRUE(allZero(empty, 24, 52));
}

// ---- server frames ----

TEST(IMServerFrameTest, LookupReplyGivesTheTcpServer) {
  // The address bytes C0 00 02 01 at offset 4 read as 0x010200C0, which prints with C0 as its
  // first part; the port bytes 2C 01 at offset 12 give 300.
  Bytes body(16, 0);
  put(body, 4, {0xC0, 0x00, 0x02, 0x01});
  put(body, 12, {0x2C, 0x01});
  auto reply = IMFrameDispatcher::decodeUdpDatagram(serverFrame(0x6177, body));
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(varsk::IMHelperTool::ipNumToStr(reply->address), "192.0.2.1");
  EXPECT_EQ(reply->port, 300);

  // Only a lookup reply counts, and only over UDP.
  EXPECT_FALSE(IMFrameDispatcher::decodeUdpDatagram(serverFrame(0x601F, body)).has_value());
  EXPECT_FALSE(IMFrameDispatcher::decodeTcpFrame(serverFrame(0x6177, body)).has_value());
  // A datagram cut to 21 bytes cannot hold the reply and is dropped.
  Bytes cut = serverFrame(0x6177, body);
  cut.resize(21);
  EXPECT_FALSE(IMFrameDispatcher::decodeUdpDatagram(cut).has_value());
}

TEST(IMServerFrameTest, LoginReplyGivesResultAndCheckNumbers) {
  // The shortest accepted body is 20 bytes, which ends with the client check number at offset 16.
  Bytes body(30, 0);
  varsk::putU32(body, 0, 0);
  varsk::putU32(body, 12, kCheck);
  varsk::putU32(body, 16, 0x11223344);
  const auto reply =
      as<varsk::IMLoginReply>(IMFrameDispatcher::decodeTcpFrame(serverFrame(0x601F, body)));
  EXPECT_EQ(reply.result, 0u);
  EXPECT_EQ(reply.checkNum, kCheck);
  EXPECT_EQ(reply.clientCheckNum, 0x11223344u);
  // A reply too short to hold its check numbers is not a successful login.
  EXPECT_FALSE(IMFrameDispatcher::decodeTcpFrame(serverFrame(0x601F, Bytes(4, 0))).has_value());
}

TEST(IMServerFrameTest, FriendRequestRecordIsReadAndKept) {
  // The layout is group text at 0, UTF-16 name at 20, id at 52, status byte at 56 and address at
  // 57. The first 72 bytes are kept as the record that addFriendAnswer echoes back.
  Bytes input(80, 0);
  put(input, 0, {'g', 'r', 'p'});
  put(input, 20, varsk::utf16leBytes("请求者"));
  varsk::putU32(input, 52, 4242);
  input[56] = '1';
  varsk::putU32(input, 57, 0x010200C0);
  input[75] = 0x99;  // beyond the record, kept in the whole input
  const auto request =
      as<varsk::IMFriendRequest>(IMFrameDispatcher::decodeTcpFrame(serverFrame20(0x6024, input)));
  EXPECT_EQ(request.groupName, "grp");
  EXPECT_EQ(request.userName, "请求者");
  EXPECT_EQ(request.userId, 4242u);
  EXPECT_EQ(request.status, '1');
  EXPECT_EQ(request.address, 0x010200C0u);
  EXPECT_EQ(request.record, slice(input, 0, 72));
  EXPECT_EQ(request.input, input);
}

TEST(IMServerFrameTest, FriendRequestResultReadsItsUnalignedFields) {
  // Here result is a byte at 52, which shifts the id to 53, status to 57 and address to 58, all of
  // them unaligned.
  Bytes input(73, 0);
  put(input, 0, {'m', 'y', 'f', 'r', 'i', 'e', 'n', 'd'});
  put(input, 20, varsk::utf16leBytes("朋友"));
  input[52] = 2;
  varsk::putU32(input, 53, 0xDEADBEEF);
  input[57] = '0';
  varsk::putU32(input, 58, 0x04030201);
  const auto result = as<varsk::IMFriendRequestResult>(
      IMFrameDispatcher::decodeTcpFrame(serverFrame20(0x6026, input)));
  EXPECT_EQ(result.groupName, "myfriend");
  EXPECT_EQ(result.userName, "朋友");
  EXPECT_EQ(result.result, 2);
  EXPECT_EQ(result.userId, 0xDEADBEEFu);
  EXPECT_EQ(result.status, '0');
  EXPECT_EQ(result.address, 0x04030201u);
}

TEST(IMServerFrameTest, SmallRecordsAndBareNotices) {
  // A delete result has the friend id at 0 and the result byte at 24, so 25 bytes is the least it
  // accepts.
  Bytes del(28, 0);
  varsk::putU32(del, 0, 99);
  del[24] = 1;
  const auto deleted = as<varsk::IMDeleteFriendResult>(
      IMFrameDispatcher::decodeTcpFrame(serverFrame20(0x6027, del)));
  EXPECT_EQ(deleted.friendId, 99u);
  EXPECT_EQ(deleted.result, 1);

  Bytes me(8, 0);
  varsk::putU32(me, 0, 123456);
  EXPECT_EQ(
      as<varsk::IMFriendDeletedMe>(IMFrameDispatcher::decodeTcpFrame(serverFrame20(0x6028, me)))
          .friendId,
      123456u);

  // A status change has the id at 0, the online byte at 4 and the address at 5, so it needs 9
  // bytes.
  Bytes status(16, 0);
  varsk::putU32(status, 0, 7);
  status[4] = 1;
  varsk::putU32(status, 5, 0x0A000001);
  const auto change =
      as<varsk::IMFriendStatus>(IMFrameDispatcher::decodeTcpFrame(serverFrame20(0x6035, status)));
  EXPECT_EQ(change.friendId, 7u);
  EXPECT_EQ(change.online, 1);
  EXPECT_EQ(change.address, 0x0A000001u);

  // These notices carry nothing the client reads, so these calls check only the event kind.
  as<varsk::IMKeepAliveReply>(IMFrameDispatcher::decodeTcpFrame(serverFrame(0x6021, {})));
  as<varsk::IMReLogin>(IMFrameDispatcher::decodeTcpFrame(serverFrame(0x6030, Bytes(16, 0))));
  as<varsk::IMKicked>(IMFrameDispatcher::decodeTcpFrame(serverFrame20(0x603D, Bytes(8, 0))));
  as<varsk::IMNotification>(IMFrameDispatcher::decodeTcpFrame(serverFrame20(0x603E, {})));
}

TEST(IMServerFrameTest, MessagesCarryTheirDeclaredContent) {
  // The system message's 16-bit length sits at offset 14 at the end of a 16-byte head; with 3
  // declared and 4 present, only 3 are taken.
  Bytes sys(16, 0);
  varsk::putU16(sys, 14, 3);
  sys.insert(sys.end(), {'a', 'b', 'c', 'd'});
  EXPECT_EQ(
      as<varsk::IMSystemMessage>(IMFrameDispatcher::decodeTcpFrame(serverFrame20(0x6022, sys)))
          .content,
      (Bytes{'a', 'b', 'c'}));

  // A common message keeps a 32-bit length at offset 4, with the content after a 24-byte head.
  Bytes common(24, 0);
  varsk::putU32(common, 4, 2);
  common.insert(common.end(), {'x', 'y'});
  EXPECT_EQ(
      as<varsk::IMCommonMessage>(IMFrameDispatcher::decodeTcpFrame(serverFrame(0x6040, common)))
          .content,
      (Bytes{'x', 'y'}));

  // A content length beyond the frame, or below zero, drops the frame.
  varsk::putU16(sys, 14, 5);
  EXPECT_FALSE(IMFrameDispatcher::decodeTcpFrame(serverFrame20(0x6022, sys)).has_value());
  // 0xFFFF and 0x80000000 are negative when read as signed lengths.
  varsk::putU16(sys, 14, 0xFFFF);
  EXPECT_FALSE(IMFrameDispatcher::decodeTcpFrame(serverFrame20(0x6022, sys)).has_value());
  varsk::putU32(common, 4, 0x80000000u);
  EXPECT_FALSE(IMFrameDispatcher::decodeTcpFrame(serverFrame(0x6040, common)).has_value());
}

TEST(IMServerFrameTest, SearchReplyKeepsItsWholeInput) {
  // The filler i % 251 + 1 is never zero, so a name read past its 32 bytes would pick up extra
  // characters.
  Bytes input(1000);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<std::uint8_t>(i % 251 + 1);
  varsk::putU32(input, 0, 31337);
  // A name that fills its 32-byte field; the bytes after it are not part of it.
  put(input, 4, varsk::utf16leBytes("一二三四五六七八九十一二三四五六"));
  const auto reply =
      as<varsk::IMSearchReply>(IMFrameDispatcher::decodeTcpFrame(serverFrame(0x6036, input)));
  EXPECT_EQ(reply.userId, 31337u);
  EXPECT_EQ(reply.nickname, "一二三四五六七八九十一二三四五六");
  EXPECT_EQ(reply.input, input);

  // A reply too short for the friend request that copies from it has no name, so no one lists
  // it, but it still arrives whole.
  for (std::size_t size : {0, 10, 43}) {
    Bytes shortInput = slice(input, 0, size);
    const auto shortReply = as<varsk::IMSearchReply>(
        IMFrameDispatcher::decodeTcpFrame(serverFrame(0x6036, shortInput)));
    EXPECT_EQ(shortReply.nickname, "") << size;
    EXPECT_EQ(shortReply.input, shortInput) << size;
  }
  EXPECT_EQ(as<varsk::IMSearchReply>(
                IMFrameDispatcher::decodeTcpFrame(serverFrame(0x6036, slice(input, 0, 44))))
                .nickname,
            "一二三四五六七八九十一二三四五六");

  // A name field that starts with a zero unit is an empty name.
  varsk::putU16(input, 4, 0);
  EXPECT_EQ(as<varsk::IMSearchReply>(IMFrameDispatcher::decodeTcpFrame(serverFrame(0x6036, input)))
                .nickname,
            "");
}

namespace {
// Builds a friend-list page with begin at 4, current at 8, a signed total at 12, the group name at
// 16, the record length as a signed 16-bit value at 36 and the group checksum at 40. Then come
// 44-byte records of id, address, UTF-16 name at +8, online byte at +40 and attribute at +41, but
// only whole records that fit in recordBytesPresent are filled.
Bytes friendListFrame(std::uint32_t begin, std::uint32_t current, std::int32_t all,
                      std::int16_t recordLength, std::size_t recordBytesPresent) {
  Bytes body(16 + 28 + recordBytesPresent, 0);
  varsk::putU32(body, 4, begin);
  varsk::putU32(body, 8, current);
  varsk::putU32(body, 12, static_cast<std::uint32_t>(all));
  put(body, 16, {'m', 'y', 'f', 'r', 'i', 'e', 'n', 'd'});
  varsk::putU16(body, 16 + 20, static_cast<std::uint16_t>(recordLength));
  varsk::putU32(body, 16 + 24, 0xFFFFFFFE);
  for (std::size_t i = 0; i * 44 + 44 <= recordBytesPresent; ++i) {
    std::size_t r = 44 + i * 44;
    varsk::putU32(body, r, static_cast<std::uint32_t>(1000 + i));
    varsk::putU32(body, r + 4, static_cast<std::uint32_t>(0x0100007F + i));
    put(body, r + 8, varsk::utf16leBytes("好友" + std::to_string(i)));
    body[r + 40] = static_cast<std::uint8_t>(i % 2);
    body[r + 41] = 'A';
  }
  return serverFrame(0x6031, body);
}
}  // namespace

TEST(IMServerFrameTest, FriendListPagesReadWholeRecordsOnly) {
  const auto page = as<varsk::IMFriendListPage>(
      IMFrameDispatcher::decodeTcpFrame(friendListFrame(1, 2, 3, 100, 100)));
  EXPECT_EQ(page.begin, 1u);
  EXPECT_EQ(page.current, 2u);
  EXPECT_EQ(page.all, 3);
  EXPECT_EQ(page.groupName, "myfriend");
  EXPECT_EQ(page.groupChecksum, 0xFFFFFFFEu);
  ASSERT_EQ(page.records.size(), 2u);  // 88 of the 100 bytes; the last 12 are ignored
  EXPECT_EQ(page.records[0].userId, 1000u);
  EXPECT_EQ(page.records[0].address, 0x0100007Fu);
  EXPECT_EQ(page.records[0].userName, "好友0");
  EXPECT_EQ(page.records[0].online, 0);
  EXPECT_EQ(page.records[1].userName, "好友1");
  EXPECT_EQ(page.records[1].online, 1);
  EXPECT_EQ(page.records[1].attribute, 'A');

  // A record length of 0, 43 or -5 holds no whole 44-byte record, so the page decodes with no
  // records.
  for (std::int16_t shortLength : {0, 43, -5}) {
    const auto none = as<varsk::IMFriendListPage>(
        IMFrameDispatcher::decodeTcpFrame(friendListFrame(1, 1, 1, shortLength, 44)));
    EXPECT_TRUE(none.records.empty()) << shortLength;
  }

  // A total of 0 decodes as an empty list and -1 as a failed one.
  as<varsk::IMFriendListEmpty>(IMFrameDispatcher::decodeTcpFrame(friendListFrame(1, 1, 0, 0, 0)));
  as<varsk::IMFriendListFailed>(IMFrameDispatcher::decodeTcpFrame(friendListFrame(1, 1, -1, 0, 0)));
  // An empty or failed list needs only the first 24 bytes.
  Bytes head = friendListFrame(1, 1, 0, 0, 0);
  head.resize(24);
  as<varsk::IMFriendListEmpty>(IMFrameDispatcher::decodeTcpFrame(head));

  // A page whose records run past the frame is dropped whole.
  EXPECT_FALSE(IMFrameDispatcher::decodeTcpFrame(friendListFrame(1, 1, 1, 88, 87)).has_value());
}

TEST(IMServerFrameTest, CommandsTheClientOnlySendsAndUnknownOnesAreDropped) {
  // Each command is dropped even with 200 bytes of data, so the refusal comes from the command
  // itself, not from the length.
  for (std::uint16_t command : {0x6020, 0x6023, 0x6025, 0x6029, 0x602F, 0x6032, 0x6034, 0x6037,
                                0x6038, 0x6039, 0x603B, 0x603C, 0x603F, 0x6041, 0x0000, 0xFFFF}) {
    EXPECT_FALSE(IMFrameDispatcher::decodeTcpFrame(serverFrame(command, Bytes(200, 1))).has_value())
        << std::hex << command;
  }
}

TEST(IMServerFrameTest, EveryKindCutShortIsDropped) {
  Bytes sys(16, 0);
  varsk::putU16(sys, 14, 4);
  sys.resize(20, 'a');
  Bytes common(24, 0);
  varsk::putU32(common, 4, 4);
  common.resize(28, 'b');
  // The shortest chat inputs: a message of a 1-byte block, a receipt of an empty one, and the
  // message kept offline behind its 52-byte head.
  Bytes message(25, 0);
  varsk::putU16(message, 0, 21);
  message[3] = 1;
  Bytes receipt(28, 0);
  receipt[3] = 2;
  varsk::putU32(receipt, 16, 8);
  Bytes kept(52, 0);
  varsk::putU16(kept, 48, 25);
  kept.insert(kept.end(), message.begin(), message.end());
  struct Case {
    const char* name;
    Bytes frame;  // the shortest frame that still decodes
  };
  // Each entry is the shortest frame of its kind that decodes; for example, 20 bytes for the login
  // reply ends at its check number at 16.
  const std::vector<Case> cases = {
      {"login reply", serverFrame(0x601F, Bytes(20, 0))},
      {"keep-alive reply", serverFrame(0x6021, {})},
      {"system message", serverFrame20(0x6022, sys)},
      {"request to me", serverFrame20(0x6024, Bytes(72, 0))},
      {"result of my request", serverFrame20(0x6026, Bytes(73, 0))},
      {"delete result", serverFrame20(0x6027, Bytes(25, 0))},
      {"deleted me", serverFrame20(0x6028, Bytes(4, 0))},
      {"log in again", serverFrame(0x6030, {})},
      {"friend list page", friendListFrame(1, 1, 1, 88, 88)},
      {"offline chat", serverFrame20(0x6033, kept)},
      {"online or offline", serverFrame20(0x6035, Bytes(9, 0))},
      {"search reply", serverFrame(0x6036, {})},
      {"chat message", serverFrame(0x603A, message)},
      {"chat receipt", serverFrame(0x603A, receipt)},
      {"kicked", serverFrame20(0x603D, {})},
      {"notification", serverFrame20(0x603E, {})},
      {"common message", serverFrame(0x6040, common)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(IMFrameDispatcher::decodeTcpFrame(c.frame).has_value());
    // Every shorter prefix, down to an empty frame and including cuts inside the header, must
    // decode to nothing; the ASSERT stops at the first prefix that does decode.
    for (std::size_t keep = 0; keep < c.frame.size(); ++keep) {
      Bytes cut = slice(c.frame, 0, keep);
      ASSERT_FALSE(IMFrameDispatcher::decodeTcpFrame(cut).has_value()) << "kept " << keep;
    }
  }
}
