// Feeds arbitrary server frames to the IM frame dispatcher: every reader must stay inside the
// frame, and the replies built from what it read must have their fixed sizes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <variant>

#include "shared/im/IMFrameBuilder.h"
#include "shared/im/IMFrameDispatcher.h"

namespace {
// Aborts on a failed expectation, so that the fuzzer records the input as a crash.
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64 * 1024) return 0;
  // An exact-size copy, so any read past the frame is caught.
  auto* frame = static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(frame, data, size);
  std::span<const std::uint8_t> bytes(frame, size);

  // Each decoded event matches at most one alternative below, and a frame the dispatcher refuses
  // is only read again as a datagram.
  if (auto event = varsk::IMFrameDispatcher::decodeTcpFrame(bytes)) {
    if (auto* reply = std::get_if<varsk::IMSearchReply>(&*event)) {
      check(reply->input.size() + 8 == size);
      auto request = varsk::IMFrameBuilder::addFriend(1, 2, reply->input);
      // Either the builder gives a request of exactly 94 bytes, or it gives none, and then the
      // reply's nickname must be empty.
      check(request ? request->size() == 94 : reply->nickname.empty());
    } else if (auto* message = std::get_if<varsk::IMChatMessage>(&*event)) {
      check(message->routing.length + 12 == size && message->compressed.size() + 32 == size);
    } else if (auto* receipt = std::get_if<varsk::IMChatReceipt>(&*event)) {
      check(receipt->compressed.size() + 36 == size);
    } else if (auto* kept = std::get_if<varsk::IMOfflineChatMessage>(&*event)) {
      check(kept->routing.length + 76 == size && kept->compressed.size() + 96 == size);
    } else if (auto* request = std::get_if<varsk::IMFriendRequest>(&*event)) {
      check(request->record.size() == 72 && request->input.size() >= 72);
      auto answer = varsk::IMFrameBuilder::addFriendAnswer(1, 2, request->record, 0);
      check(answer && answer->size() == 120);
    } else if (auto* page = std::get_if<varsk::IMFriendListPage>(&*event)) {
      // Each friend record takes 44 bytes past the first 52; three records, for example, need a
      // frame of at least 52 + 132 = 184 bytes.
      check(size >= 52 + page->records.size() * 44);
    } else if (auto* message = std::get_if<varsk::IMSystemMessage>(&*event)) {
      check(message->content.size() + 36 <= size);
    } else if (auto* common = std::get_if<varsk::IMCommonMessage>(&*event)) {
      check(common->content.size() + 32 <= size);
    }
  }
  // The same bytes are read again as a UDP datagram, whatever the TCP decoder made of them.
  if (auto lookup = varsk::IMFrameDispatcher::decodeUdpDatagram(bytes)) check(size >= 22);
  // Freed only after both decoders have run, since both read from it.
  std::free(frame);
  return 0;
}
