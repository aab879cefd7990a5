#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/web/DrawingList.h"
#include "platform/web/LaidOutPage.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageProcess.h"
#include "platform/web/PageUpdate.h"
#include "platform/web/PageWire.h"
#include "tests/platform/page_processes.h"
#include "tests/support/SandboxTest.h"

extern char** environ;

namespace pagewire {
namespace {

using namespace platform;
using ::testing::HasSubstr;

constexpr std::size_t kMegabyte = std::size_t{1} << 20;

std::string u32(std::uint32_t v) {
  WireWriter out;
  out.u32(v);
  return out.frame().substr(4);
}

// --- The wire's own edges.

// A count is of items of a least size in what is left of the message: as many as fit are read,
// one more is refused, however many bytes are left for a count of bytes.
TEST(PageWireTest, ACountIsBoundByItemsOfTheirLeastSizeInWhatIsLeft) {
  struct Case {
    std::uint32_t count;
    std::size_t leastSize, bytesLeft;
    bool reads;
  };
  const Case cases[] = {
      {5, 32, 5 * 32, true},
      {6, 32, 5 * 32, false},
      {5 * 32, 32, 5 * 32, false},
      {0, 32, 0, true},
      {1, 32, 31, false},
      {4, 1, 4, true},
      {5, 1, 4, false},
      {0xffffffff, 12, 4096, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " of " << c.leastSize << " in " << c.bytesLeft);
    const std::string bytes = u32(c.count) + std::string(c.bytesLeft, '\0');
    WireReader in(bytes);
    EXPECT_EQ(in.count(c.leastSize), c.reads ? c.count : 0u);
    EXPECT_EQ(in.ok(), c.reads);
  }
  // At the most a decoder allows, and one past it.
  const std::string three = u32(3) + std::string(3, '\0'), four = u32(4) + std::string(4, '\0');
  WireReader atMost(three);
  EXPECT_EQ(atMost.count(1, 0, 3), 3u);
  WireReader pastMost(four);
  EXPECT_EQ(pastMost.count(1, 0, 3), 0u);
  EXPECT_FALSE(pastMost.ok());
  EXPECT_FALSE(pastMost.overAllowance()) << "a count past the caps is a malformed message";
}

// What a decoded message holds is charged as it is read: at the allowance it reads, one byte
// past it the read fails before the memory is taken.
TEST(PageWireTest, WhatADecodedMessageHoldsStopsAtItsAllowance) {
  const std::string text(1000, 'a');
  WireWriter out;
  out.text(text);
  const std::size_t held = WireReader::heapBytes(text.size() + 1);
  const std::string bytes = out.frame().substr(4);
  WireReader at(bytes, held);
  EXPECT_EQ(at.text(), text);
  EXPECT_TRUE(at.ok());
  WireReader past(bytes, held - 1);
  EXPECT_EQ(past.text(), "");
  EXPECT_FALSE(past.ok());
  EXPECT_TRUE(past.overAllowance());
}

// A frame is whole with its last byte, whatever pieces it comes in; a frame that announces more
// than the cap is refused as soon as its header is in (however many bytes it announces), one at
// the cap is read.
TEST(PageWireTest, AFrameIsWholeWithItsLastByteAndRefusedPastTheCapAtItsHeader) {
  constexpr std::size_t kCap = 100;
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
    SCOPED_TRACE(piece);
    FrameReader frames(kCap);
    const std::string frame = u32(kCap) + std::string(kCap, 'x');
    for (std::size_t at = 0; at < frame.size(); at += piece) {
      EXPECT_FALSE(frames.whole()) << "whole at byte " << at;
      ASSERT_TRUE(frames.add(frame.substr(at, piece)));
    }
    ASSERT_TRUE(frames.whole());
    EXPECT_EQ(frames.message(), std::string(kCap, 'x'));
    EXPECT_EQ(frames.beyond(), 0u);
  }
  for (const std::uint32_t announced :
       {std::uint32_t{kCap + 1}, std::uint32_t{kCap * 1000}, std::uint32_t{0xffffffff}}) {
    SCOPED_TRACE(announced);
    FrameReader frames(kCap);
    const std::string header = u32(announced);
    EXPECT_TRUE(frames.add(header.substr(0, 2)));
    EXPECT_FALSE(frames.add(header.substr(2))) << "refused at its header";
  }
  // The app's own cap, at it and one past it.
  FrameReader answers(PageLimits::kMaxAnswerBytes);
  EXPECT_TRUE(answers.add(u32(PageLimits::kMaxAnswerBytes)));
  EXPECT_FALSE(answers.whole());
  FrameReader tooLong(PageLimits::kMaxAnswerBytes);
  EXPECT_FALSE(tooLong.add(u32(PageLimits::kMaxAnswerBytes + 1)));
  // What comes after a whole frame is told apart: the app reads one answer to an update.
  FrameReader two(kCap);
  ASSERT_TRUE(two.add(u32(1) + "a" + u32(1) + "b"));
  ASSERT_TRUE(two.whole());
  EXPECT_EQ(two.message(), "a");
  EXPECT_EQ(two.beyond(), 5u);
  two.next();
  ASSERT_TRUE(two.whole());
  EXPECT_EQ(two.message(), "b");
}

// --- What a decoded answer holds.

// The bytes the heap holds, in blocks and in mapped ones.
std::size_t heapInUse() {
  const auto info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

std::string encoded(const LaidOutPage& page) {
  WireWriter out;
  page.encode(out);
  return out.frame().substr(4);
}

// What writing an answer costs the page process: counted first, it is written into one block of
// its own size, however much of it is text, never into a buffer that grows as it fills.
TEST(PageWireTest, AnAnswerIsWrittenIntoOneBlockOfItsOwnSize) {
  LaidOutPage page;
  page.width = page.contentWidth = 320;
  // 48 MB, nearly all of it the links' addresses, as in a page of long links.
  page.links.assign(96, {std::string(kMegabyte / 2, 'u'), "链", Rect(1, 2, 3, 4), {}});
  malloc_trim(0);
  const std::size_t before = heapInUse();
  WireWriter out;
  page.encode(out);
  const std::size_t took = heapInUse() - before;
  ASSERT_GT(out.size(), 48 * kMegabyte);
  EXPECT_LE(took, out.size() + kMegabyte)
      << took / kMegabyte << " MB for an answer of " << out.size() / kMegabyte << " MB";
}

// A page of `count` of one kind of thing, each with texts of `textBytes` (just past what a
// string holds inside itself), as many as the caps let through.
struct Shape {
  const char* name;
  std::function<void(LaidOutPage&, std::size_t count, const std::string& text)> fill;
  std::size_t cap;
  // The page one past the cap, when the page process cannot record one: its bytes at the cap,
  // made one longer.
  std::function<std::string(std::string atCap)> onePast = nullptr;
};

// A page whose drawing list holds one more box than the recorder lets in: the list's count
// of items follows its counts of faces, radii, clips, addresses and segments and its texts,
// and a box is its kind, clip, colour and place.
std::string withOneMoreBox(std::string atCap) {
  const std::size_t wanted = 8;  // the two empty lists that end a page
  const std::size_t box = 1 + 4 + 4 + 24;
  const std::size_t count = atCap.size() - wanted - DrawingList::kMaxItems * box - 4;
  std::uint32_t items;
  std::memcpy(&items, atCap.data() + count, 4);
  ++items;
  std::memcpy(atCap.data() + count, &items, 4);
  atCap.insert(atCap.size() - wanted, atCap.substr(count + 4, box));
  return atCap;
}

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

const Shape kShapes[] = {
    {"links",
     [](LaidOutPage& p, std::size_t n, const std::string& t) {
       p.links.assign(n, {t, t, Rect(1, 2, 3, 4), {}});
       for (std::size_t i = 0; i < LaidOutPage::kMaxHitBoxes / n; ++i)
         for (auto& l : p.links) l.hits.push_back(Rect(1, 2, 3, 4));
     },
     LaidOutPage::kMaxLinks},
    {"fields",
     [](LaidOutPage& p, std::size_t n, const std::string& t) {
       LaidOutPage::Field f;
       f.kind = f.name = f.value = f.label = f.placeholder = f.buttonText = t;
       f.options.assign(LaidOutPage::kMaxOptions / n, {t, t});
       p.fields.assign(n, f);
     },
     LaidOutPage::kMaxFields},
    {"lines",
     [](LaidOutPage& p, std::size_t n, const std::string& t) {
       p.lines.assign(n, {t, Rect(), {}});
       for (std::size_t i = 0; i < LaidOutPage::kMaxPieces / n; ++i)
         for (auto& l : p.lines) l.pieces.push_back({LaidOutPage::Piece::Kind::Link, t, Rect(), 0});
     },
     LaidOutPage::kMaxLines},
    {"places and pictures",
     [](LaidOutPage& p, std::size_t n, const std::string& t) {
       p.ids.assign(n, {t, 1});
       p.names.assign(n, {t, 1});
       p.pictures.assign(n, {t, Rect()});
       p.wantedPictures.assign(n, t);
     },
     LaidOutPage::kMaxPlaces},
    {"drawing items",
     [](LaidOutPage& p, std::size_t n, const std::string&) {
       for (std::size_t i = 0; i < n; ++i)
         p.drawing.fill(DrawingList::Kind::Box, 0, Rect(0, double(i), 10, 1),
                        i % 2 ? Color::red() : Color::blue());
     },
     DrawingList::kMaxItems, withOneMoreBox},
};

class DecodedAnswerTest : public testing::TestWithParam<Shape> {};

// Each kind of thing at its cap reads, one past it does not; and a page of them all, at the
// caps and as large as the wire lets an answer be, holds at most twice the wire cap once
// decoded, or is refused as too large to hold.
TEST_P(DecodedAnswerTest, ReadsAtItsCapNotOnePastAndHoldsAtMostTwiceTheWireCap) {
  const Shape& shape = GetParam();
  const std::string text(16, 't');
  for (const std::size_t count : {shape.cap, shape.cap + 1}) {
    SCOPED_TRACE(count);
    std::string bytes;
    {
      LaidOutPage page;
      page.width = page.contentWidth = 320;
      shape.fill(page, shape.onePast ? shape.cap : count, text);
      bytes = encoded(page);
    }
    if (count > shape.cap && shape.onePast) bytes = shape.onePast(std::move(bytes));
    LaidOutPage decoded;
    WireReader in(bytes, 2 * PageLimits::kMaxAnswerBytes);
    EXPECT_EQ(decoded.decode(in), count == shape.cap);
  }
  // As many of them, with as long texts, as a whole answer holds: all the wire cap spent on
  // what costs the app most to hold.
  std::string bytes;
  {
    LaidOutPage page;
    const std::size_t atCap = encoded([&] {
                                LaidOutPage p;
                                shape.fill(p, shape.cap, text);
                                return p;
                              }())
                                  .size();
    std::size_t textBytes =
        std::max<std::size_t>(16, 16 * (PageLimits::kMaxAnswerBytes - kMegabyte) / atCap);
    for (;;) {
      page = LaidOutPage();
      shape.fill(page, shape.cap, std::string(textBytes, 't'));
      bytes = encoded(page);
      if (bytes.size() <= PageLimits::kMaxAnswerBytes || textBytes == 16) break;
      textBytes = std::max<std::size_t>(16, textBytes * 9 / 10);
    }
  }
  ASSERT_LE(bytes.size(), PageLimits::kMaxAnswerBytes);
  malloc_trim(0);
  const std::size_t before = heapInUse();
  auto decoded = std::make_unique<LaidOutPage>();
  WireReader in(bytes, 2 * PageLimits::kMaxAnswerBytes);
  const bool read = decoded->decode(in);
  const std::size_t held = heapInUse() - before;
  RecordProperty("wire_mb", std::to_string(bytes.size() / kMegabyte));
  RecordProperty("held_mb", std::to_string(held / kMegabyte));
  RecordProperty("charged_mb", std::to_string(in.held() / kMegabyte));
  EXPECT_TRUE(read || in.overAllowance());
  // What the reader charges is what the page takes: its allowance holds the memory.
  if (read) {
    EXPECT_LE(held, in.held() + kMegabyte);
  }
  EXPECT_LE(held, 2 * PageLimits::kMaxAnswerBytes) << held / kMegabyte << " MB";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecodedAnswerTest, testing::ValuesIn(kShapes),
                         [](const testing::TestParamInfo<Shape>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// What a drawing list a layout never makes would hold the app drawing it: a ring whose inside
// passes its box, a list's marker far larger than a letter, a face past the largest font. Each
// is read at its edge and refused past it.
TEST(PageWireTest, ADrawingListReadsOnlyWhatALayoutMakes) {
  struct Case {
    const char* what;
    std::function<void(DrawingList&)> record;
    bool reads;
  };
  const DrawingList::Radii round{4, 4, 4, 4, 4, 4, 4, 4};
  const Rect box(10, 10, 100, 50);
  const double marker = DrawingList::kMaxMarkerSize, face = DrawingList::kMaxFaceSize;
  const Case cases[] = {
      {"a ring inside its box",
       [&](DrawingList& d) {
         d.fill(DrawingList::Kind::Ring, 0, box, Color::red(), &round, box.inset({2, 2, 2, 2}),
                &round);
       },
       true},
      {"a ring whose inside passes its box",
       [&](DrawingList& d) {
         d.fill(DrawingList::Kind::Ring, 0, box, Color::red(), &round, Rect(10, 10, 1e30, 50),
                &round);
       },
       false},
      {"a disc at the largest marker",
       [&](DrawingList& d) {
         d.fill(DrawingList::Kind::Disc, 0, Rect(0, 0, marker, marker), Color::red());
       },
       true},
      {"a circle past it",
       [&](DrawingList& d) {
         d.fill(DrawingList::Kind::Circle, 0, Rect(0, 0, marker * 2, marker), Color::red());
       },
       false},
      {"a text at the largest font",
       [&](DrawingList& d) {
         d.text(0, d.addFace({"Noto Sans CJK SC", face, 400, false}), Color::red(), box, 10, 10, 20,
                "字");
       },
       true},
      {"a text past it",
       [&](DrawingList& d) {
         d.text(0, d.addFace({"Noto Sans CJK SC", face + 1, 400, false}), Color::red(), box, 10, 10,
                20, "字");
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DrawingList recorded;
    c.record(recorded);
    WireWriter out;
    recorded.encode(out);
    const std::string bytes = out.frame().substr(4);
    DrawingList decoded;
    WireReader in(bytes);
    EXPECT_EQ(decoded.decode(in), c.reads);
    EXPECT_EQ(decoded.itemCount(), c.reads ? 1u : 0u);
  }
}

// --- The caps from both sides: the app's and the page process's.

// The page program serving one page on a socket, as a page process does, spoken to directly.
class ServedPage {
 public:
  ServedPage() {
    int pair[2];
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair);
    fd_ = pair[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string program = PageProcess::program();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--serve"),
                            const_cast<char*>("0"), nullptr};
    ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pair[1]);
  }
  ~ServedPage() {
    ::close(fd_);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  void send(const PageUpdate& update) {
    WireWriter out;
    out.u8(static_cast<std::uint8_t>(PageMessage::Update));
    update.encode(out);
    const std::string frame = out.frame();
    for (std::size_t at = 0; at < frame.size();) {
      const ssize_t put = ::send(fd_, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
      if (put <= 0) return;  // it stopped reading
      at += static_cast<std::size_t>(put);
    }
  }

  // The next message it sends (its kind first); none when it ends or says nothing in a minute.
  std::optional<std::string> answer() {
    char header[4];
    if (!read(header, sizeof header)) return std::nullopt;
    std::string message(frameLength(header), '\0');
    if (!read(message.data(), message.size())) return std::nullopt;
    return message;
  }

 private:
  bool read(char* into, std::size_t n) {
    while (n > 0) {
      pollfd watched{fd_, POLLIN, 0};
      if (::poll(&watched, 1, 60000) <= 0) return false;
      const ssize_t got = ::read(fd_, into, n);
      if (got <= 0) return false;
      into += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }

  int fd_ = -1;
  pid_t pid_ = -1;
};

PageMessage kindOf(const std::string& message) { return static_cast<PageMessage>(message[0]); }

// What a Failed message says: its reason and words.
std::pair<PageFailure, std::string> failureOf(const std::string& message) {
  WireReader in(message);
  in.u8();
  const auto why = static_cast<PageFailure>(in.u8());
  return {why, in.text()};
}

// An update of exactly `bytes` on the wire: a page's layout and a picture's size whose address
// fills the rest.
PageUpdate updateOf(std::size_t bytes) {
  PageUpdate update;
  update.layout = PageUpdate::Layout{};
  update.pictures.push_back({"", Size(1, 1)});
  WireWriter out;
  out.u8(static_cast<std::uint8_t>(PageMessage::Update));
  update.encode(out);
  update.pictures[0].url = "http://127.0.0.1/" + std::string(bytes - out.size() - 17, 'p');
  return update;
}

class PageWireCapsTest : public pagetest::PageProcessesTest {
 protected:
  // What a page process made of the update: its answer, or its failure.
  struct Outcome {
    std::shared_ptr<const LaidOutPage> page;
    std::optional<PageProcess::Failure> failure;
  };
  Outcome through(const PageUpdate& update) {
    Outcome outcome;
    PageProcess process([&](std::shared_ptr<const LaidOutPage> p) { outcome.page = std::move(p); },
                        [&](const PageProcess::Failure& f) { outcome.failure = f; });
    process.send(update);
    // Only a hang outlasts this: the longest deadline an update may have, and a launcher
    // replaced, end it first.
    RunLoop::main().runUntil(
        [&] { return outcome.page || outcome.failure; },
        PageLimits::wallSecondsFor(PageLimits::kMaxUpdateBytes) + 4 * PageLimits::kStartSeconds);
    return outcome;
  }
};

// The app sends an update of its cap, and refuses to send one byte more, in words.
TEST_F(PageWireCapsTest, TheAppSendsAnUpdateAtItsCapAndNotOnePast) {
  const Outcome at = through(updateOf(PageLimits::kMaxUpdateBytes));
  EXPECT_TRUE(at.page) << (at.failure ? at.failure->describe() : "no answer");
  const Outcome past = through(updateOf(PageLimits::kMaxUpdateBytes + 1));
  ASSERT_TRUE(past.failure);
  EXPECT_EQ(past.failure->describe(), "page process: page too large (" +
                                          std::to_string(PageLimits::kMaxUpdateBytes + 1) +
                                          " bytes to hand over)");
  EXPECT_TRUE(past.failure->pastALimit());
}

// The page process reads an update of the cap, and refuses one byte more (which the app never
// sends) in words, before reading it.
TEST_F(PageWireCapsTest, ThePageProcessReadsAnUpdateAtItsCapAndRefusesOnePast) {
  {
    ServedPage served;
    served.send(updateOf(PageLimits::kMaxUpdateBytes));
    const auto answer = served.answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(kindOf(*answer), PageMessage::LaidOut);
  }
  ServedPage served;
  served.send(updateOf(PageLimits::kMaxUpdateBytes + 1));
  const auto answer = served.answer();
  ASSERT_TRUE(answer);
  ASSERT_EQ(kindOf(*answer), PageMessage::Failed);
  EXPECT_EQ(failureOf(*answer),
            std::make_pair(PageFailure::TooLarge, std::string("update too large")));
}

// A page whose answer is the cap exactly, and then one byte longer (its title): the page
// process hands over the first, which the app reads and shows, and refuses the second in words.
TEST_F(PageWireCapsTest, AnAnswerAtTheCapIsHandedOverAndOnePastIsRefused) {
  // Its links take their addresses from a long base: each adds the base's length to the answer.
  constexpr int kLinks = 100;
  auto pageOf = [&](std::size_t baseBytes, std::size_t titleBytes) {
    std::string html = "<html><head><title>" + std::string(titleBytes, 'a') +
                       "</title><base href=\"http://127.0.0.1/" + std::string(baseBytes, 'b') +
                       "/\"></head><body>";
    for (int i = 0; i < kLinks; ++i) html += "<a href=l>链</a> ";
    PageUpdate update;
    update.page = PageUpdate::Page{html + "</body></html>", "http://127.0.0.1/"};
    update.layout = PageUpdate::Layout{};
    // A page's CPU time and deadline go by its length and its style sheets', not by its
    // answer's: a sheet it does not link, nearly as long as an update may be, costs next to
    // nothing to take and gives handing over an answer of the cap the time a busy machine may
    // take for it.
    update.styleSheets.push_back({"http://127.0.0.1/unlinked.css",
                                  std::string(PageLimits::kMaxUpdateBytes - 2 * kMegabyte, ' ')});
    return update;
  };
  ServedPage served;
  auto answerBytes = [&](const PageUpdate& update) -> std::size_t {
    served.send(update);
    const auto answer = served.answer();
    return answer && kindOf(*answer) == PageMessage::LaidOut ? answer->size() : 0;
  };
  const std::size_t small = answerBytes(pageOf(1000, 0)), larger = answerBytes(pageOf(2000, 0));
  ASSERT_GT(small, 0u);
  const std::size_t perBaseByte = (larger - small) / 1000;
  ASSERT_EQ(perBaseByte, kLinks + 1u) << "each link's address, and the page's base";
  const std::size_t base = 1000 + (PageLimits::kMaxAnswerBytes - small) / perBaseByte;
  const std::size_t title = (PageLimits::kMaxAnswerBytes - small) % perBaseByte;
  ASSERT_EQ(answerBytes(pageOf(base, title)), PageLimits::kMaxAnswerBytes);

  const Outcome at = through(pageOf(base, title));
  ASSERT_TRUE(at.page) << (at.failure ? at.failure->describe() : "no answer");
  EXPECT_EQ(at.page->links.size(), std::size_t{kLinks});
  const Outcome past = through(pageOf(base, title + 1));
  ASSERT_TRUE(past.failure);
  EXPECT_EQ(past.failure->describe(), "page process: page too large (page too large to hand over)");
  EXPECT_TRUE(past.failure->pastALimit());
}

}  // namespace
}  // namespace pagewire
