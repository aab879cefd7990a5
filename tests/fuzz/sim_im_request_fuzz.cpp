// Arbitrary bytes from an IM client, as the simulated IM server reads them: cut into frames by
// its stream cutter, in reads of a size the first byte picks, and each frame handed to every
// request reader. The cutter gives only frames of the length they carry and within its bound,
// and each reader stays inside its frame and gives back no more than the frame holds.
//
// With the second byte odd, the stream is built of records (a 16-bit size, a byte that picks
// one of the requests the server reads, then the frame's bytes) whose command and length fields
// are set right, so that every reader gets frames of any content past the cutter.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <span>

#include "shared/im/IMCommand.h"
#include "sim/im/ImRequestReader.h"
#include "sim/im/ImServer.h"
#include "sim/im/ImStreamCutter.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void readEveryWay(const varsk::Bytes& frame) {
  const std::span<const std::uint8_t> bytes(frame);
  if (auto login = sim::ImRequestReader::login(bytes))
    check(frame.size() >= sim::ImRequestReader::kLoginSize &&
          login->ticket.size() == login->ticketCopy.size());
  sim::ImRequestReader::leadBlock(bytes);
  if (auto search = sim::ImRequestReader::search(bytes))
    check(search->nickname.size() <= frame.size() * 2);
  if (auto request = sim::ImRequestReader::friendRequest(bytes))
    check(request->greeting.size() + 88 <= frame.size());
  sim::ImRequestReader::friendAnswer(bytes);
  sim::ImRequestReader::deleteFriend(bytes);
  // What a chat frame relays runs from its routing record to the checksum.
  if (auto chat = sim::ImRequestReader::onlineChat(bytes))
    check(chat->relayed.size() + 32 == frame.size());
  if (auto chat = sim::ImRequestReader::offlineChat(bytes))
    check(chat->relayed.size() + 72 == frame.size() && chat->lead);
  sim::ImRequestReader::lookup(bytes);
}

constexpr varsk::IMCommand kRequests[] = {
    varsk::IMCommand::Login,           varsk::IMCommand::KeepAlive,
    varsk::IMCommand::SearchUser,      varsk::IMCommand::AddFriend,
    varsk::IMCommand::AddFriendAnswer, varsk::IMCommand::DeleteFriend,
    varsk::IMCommand::OnlineChat,      varsk::IMCommand::OfflineChatRequest,
    varsk::IMCommand::Lookup,
};

// Frames of the records' bytes, each at least a header long, with their command and length.
varsk::Bytes shapedStream(const std::uint8_t* data, std::size_t size) {
  varsk::Bytes stream;
  for (std::size_t at = 0; at + 3 <= size;) {
    const std::size_t length = std::min<std::size_t>(varsk::getU16(data + at), size - at - 3);
    const varsk::IMCommand command = kRequests[data[at + 2] % std::size(kRequests)];
    varsk::Bytes frame(data + at + 3, data + at + 3 + length);
    frame.resize(std::max(frame.size(), varsk::kIMHeaderSize));
    varsk::putU16(frame, 0, static_cast<std::uint16_t>(command));
    varsk::putU32(frame, 4, static_cast<std::uint32_t>(frame.size()));
    stream.insert(stream.end(), frame.begin(), frame.end());
    at += 3 + length;
  }
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 512 * 1024) return 0;
  const std::size_t readSize = 1 + data[0] % 97;
  const varsk::Bytes stream =
      (data[1] & 1) ? shapedStream(data + 2, size - 2) : varsk::Bytes(data + 2, data + size);
  sim::ImStreamCutter cutter(sim::ImServer::kMaxRequestSize);
  std::size_t cut = 0;
  for (std::size_t at = 0; at < stream.size() && !cutter.broken(); at += readSize) {
    cutter.append(stream.data() + at, std::min(readSize, stream.size() - at));
    while (auto frame = cutter.next()) {
      check(frame->size() >= varsk::kIMHeaderSize &&
            frame->size() <= sim::ImServer::kMaxRequestSize &&
            varsk::getU32(&(*frame)[4]) == frame->size());
      cut += frame->size();
      readEveryWay(*frame);
    }
  }
  check(cut + cutter.pending() <= stream.size());
  return 0;
}
