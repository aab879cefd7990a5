#include <vector>

#include <gtest/gtest.h>

#include "shared/im/IMFrameBuilder.h"
#include "sim/im/ImStreamCutter.h"

namespace {

using varsk::Bytes;
using varsk::IMCommand;
using varsk::IMFrameBuilder;

Bytes concat(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<Bytes> cutAll(sim::ImStreamCutter& cutter) {
  std::vector<Bytes> frames;
  while (auto frame = cutter.next()) frames.push_back(*frame);
  return frames;
}

}  // namespace

TEST(ImStreamCutterTest, CutsFramesWhateverTheReadsLookLike) {
  Bytes a = IMFrameBuilder::logout(7, 9);                  // 20 bytes
  Bytes b = IMFrameBuilder::header(IMCommand::Logout, 8);  // a bare header is a whole frame
  Bytes c = IMFrameBuilder::keepAlive(7, 9);               // 76 bytes
  Bytes stream = concat({a, b, c});

  // All at once, byte by byte, and in three uneven pieces.
  const std::vector<std::vector<std::size_t>> splits = {
      {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {5, 27}};
  for (const auto& cuts : splits) {
    sim::ImStreamCutter cutter(1024);
    std::vector<Bytes> frames;
    std::size_t from = 0;
    auto feed = [&](std::size_t to) {
      cutter.append(stream.data() + from, to - from);
      from = to;
      for (auto& f : cutAll(cutter)) frames.push_back(f);
    };
    for (std::size_t cut : cuts) feed(cut);
    feed(stream.size());
    EXPECT_EQ(frames, (std::vector<Bytes>{a, b, c})) << cuts.size() << " cuts";
    EXPECT_EQ(cutter.pending(), 0u);
    EXPECT_FALSE(cutter.broken());
  }

  // The 8-byte frame is handed over as soon as it is complete.
  sim::ImStreamCutter cutter(1024);
  cutter.append(b.data(), b.size());
  EXPECT_EQ(cutAll(cutter), std::vector<Bytes>{b});
}

TEST(ImStreamCutterTest, ALengthOutsideItsBoundsBreaksTheStream) {
  for (std::uint32_t total : {0u, 7u, 1025u, 0xFFFFFFFFu}) {
    sim::ImStreamCutter cutter(1024);
    Bytes good = IMFrameBuilder::logout(1, 2);
    Bytes bad = IMFrameBuilder::header(IMCommand::KeepAlive, 8);
    varsk::putU32(bad, 4, total);
    Bytes stream = concat({good, bad, good});
    cutter.append(stream.data(), stream.size());
    EXPECT_EQ(cutAll(cutter), std::vector<Bytes>{good}) << total;
    EXPECT_TRUE(cutter.broken()) << total;
    cutter.append(good.data(), good.size());
    EXPECT_FALSE(cutter.next()) << total;
  }
  // The bound itself is still a frame.
  sim::ImStreamCutter cutter(1024);
  Bytes largest = IMFrameBuilder::header(IMCommand::Logout, 1024);
  cutter.append(largest.data(), largest.size());
  EXPECT_EQ(cutAll(cutter), std::vector<Bytes>{largest});
}
