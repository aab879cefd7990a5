/*
 * Tests the image pipeline: an ImageLoader over an ImageCache, whose memory layer sits over files
 * under the sandbox's caches folder, and an ImageDownloader whose network fetch is a PictureHost
 * serving in-memory files, either at once or held until release(). In these tests a load looks in
 * memory, then on disk, then downloads, and its completion comes on a later run-loop turn with an
 * ImageCacheType naming the source (None for a download). setImage shows a placeholder on an
 * ImageTarget and replaces that target's earlier load. Later tests use the process-wide loader
 * against a loopback sim::HttpServer and check what decoded and cached pictures are charged.
 */
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/graphics/PictureBudget.h"
#include "platform/services/images/ImageCache.h"
#include "platform/services/images/ImageDownloader.h"
#include "platform/services/images/ImageLoader.h"
#include "platform/testing/RenderScreen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "sim/HttpServer.h"
#include "tests/platform/graphics_pictures.h"
#include "tests/platform/services_pictures.h"
#include "tests/support/SandboxTest.h"

using namespace platform;

namespace {

// A picture host: answers fetches from its files, at once or when told to.
class PictureHost {
 public:
  // The fetch captures this, so the host must outlive the downloader holding it; the fixture
  // declares host first, so it is destroyed last.
  ImageDownloader::Fetch fetch() {
    return [this](const std::string& url, ImageDownloader::FetchDone done) {
      asked.push_back(url);
      // While holding, the callback is parked with its URL, so tests can queue several requests
      // before any answers.
      if (holding) {
        held.emplace_back(url, std::move(done));
        return;
      }
      answer(url, done);
    };
  }
  // Unknown URLs fail with an HTTP 404 message; known ones succeed with the stored bytes, even
  // bytes that are no picture.
  void answer(const std::string& url, const ImageDownloader::FetchDone& done) {
    auto it = files.find(url);
    if (it == files.end())
      done({false, "", "HTTP status 404"});
    else
      done({true, it->second, ""});
  }
  void release() {
    // Moving held out first means a callback that fetches again while holding lands in a fresh
    // list, not the one being walked.
    auto pending = std::move(held);
    for (auto& [url, done] : pending) answer(url, done);
  }
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
  bool holding = false;
  std::vector<std::pair<std::string, ImageDownloader::FetchDone>> held;
};

class ImageViewStandIn : public ImageTarget {
 public:
  // Every image set is kept, placeholders included, so tests can count how often a view was set.
  void setImage(ImagePtr image) override { shown.push_back(image); }
  std::vector<ImagePtr> shown;
};

// The @2x in the path gives this picture scale 2.
const std::string kHero = "http://img.example.com/hero/1001@2x.png";
const std::string kSkin = "http://img.example.com/skin/2001.png";

class ServicesImagesTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    host.files[kHero] = servicetest::smallPng(0xff112233);
    host.files[kSkin] = servicetest::smallPng(0xff445566);
    // Served successfully but not a PNG, so it fails at decoding rather than over HTTP.
    host.files["http://img.example.com/broken.png"] = "<html>not found</html>";
  }
  PictureHost host;
  ImageCache cache;
  ImageDownloader downloader{host.fetch()};
  // Declared after cache and downloader, so both are constructed before the loader.
  ImageLoader loader{cache, downloader};
};

struct Loaded {
  ImagePtr image;
  std::string error;
  ImageCacheType type = ImageCacheType::None;
  // Counts completion calls, so a test can tell none from one from several.
  int calls = 0;
};

ImageLoader::Completion keep(Loaded& loaded) {
  return
      [&loaded](ImagePtr image, const std::string& error, ImageCacheType type, const std::string&) {
        loaded.image = image;
        loaded.error = error;
        loaded.type = type;
        ++loaded.calls;
      };
}

}  // namespace

TEST_F(ServicesImagesTest, ASecondRequestIsServedFromTheCachesWithoutTheNetwork) {
  Loaded first, second, fromDisk;
  loader.load(kHero, keep(first));
  // The completion never runs inside load, even when the answer is already at hand.
  EXPECT_EQ(first.calls, 0) << "never inline";
  RunLoop::main().drain();
  ASSERT_TRUE(first.image) << first.error;
  // None marks a picture that came from the downloader.
  EXPECT_EQ(first.type, ImageCacheType::None);
  EXPECT_EQ(first.image->scale(), 2.0);
  EXPECT_EQ(cache.diskFileCount(), 1u);
  // The disk file holds the downloaded bytes as they came, so its size equals the served PNG's.
  EXPECT_EQ(cache.diskSize(), host.files[kHero].size());

  loader.load(kHero, keep(second));
  RunLoop::main().drain();
  EXPECT_EQ(second.type, ImageCacheType::Memory);
  // A memory hit hands back the very same image object.
  EXPECT_EQ(second.image, first.image);

  // Another launch: a fresh memory cache over the same files.
  ImageCache relaunched;
  ImageLoader again(relaunched, downloader);
  again.load(kHero, keep(fromDisk));
  RunLoop::main().drain();
  ASSERT_TRUE(fromDisk.image);
  EXPECT_EQ(fromDisk.type, ImageCacheType::Disk);
  // The disk hit was served without a second fetch.
  EXPECT_EQ(host.asked.size(), 1u);

  relaunched.clearMemory();
  relaunched.clearDisk();
  EXPECT_EQ(relaunched.diskSize(), 0u);
  EXPECT_EQ(relaunched.diskFileCount(), 0u);
  again.load(kHero, keep(fromDisk));
  RunLoop::main().drain();
  // With both layers cleared, the picture is fetched again.
  EXPECT_EQ(host.asked.size(), 2u);
}

TEST_F(ServicesImagesTest, TheDiskCacheLivesUnderLibraryCachesAndNamesFilesByDigest) {
  // Even a key with .. segments maps to a file directly inside the cache folder, named by a fixed
  // 64-character digest.
  auto path = cache.pathForKey("http://x.example.com/../../etc/passwd");
  EXPECT_EQ(path.parent_path(), Sandbox::caches() / ImageCache::kFolderName);
  EXPECT_EQ(path.filename().string().size(), 64u);
  // The scale comes from an @Nx suffix on the path's last part, here before a query string.
  EXPECT_EQ(ImageCache::scaleForKey("http://a.example.com/b@3x.jpg?v=1"), 3.0);
  // An @2x in the host name does not count, so the scale stays 1.
  EXPECT_EQ(ImageCache::scaleForKey("http://a@2x.example.com/b.jpg"), 1.0);

  // Stored with no image, only the bytes go to disk: 100 + 50 = 150 bytes in two files.
  cache.store("k1", nullptr, std::string(100, 'a'));
  cache.store("k2", nullptr, std::string(50, 'b'));
  EXPECT_EQ(cache.diskFileCount(), 2u);
  EXPECT_EQ(cache.diskSize(), 150u);
  // Bytes that do not decode give no image and their file is deleted, leaving one.
  EXPECT_FALSE(cache.imageFromDisk("k1")) << "bytes that do not decode are no picture";
  EXPECT_EQ(cache.diskFileCount(), 1u) << "and their file goes";
}

TEST_F(ServicesImagesTest, FailuresKeepThePlaceholderAndCacheNothing) {
  auto view = std::make_shared<ImageViewStandIn>();
  auto placeholder = Image::emptyNamed("default_hero@3x");
  for (const std::string& url :
       {std::string("http://img.example.com/missing.png"),
        std::string("http://img.example.com/broken.png"), std::string(""),
        std::string("http://img.example.com/英雄 头像.png"), std::string("file:///etc/passwd")}) {
    Loaded loaded;
    view->shown.clear();
    loader.setImage(view, url, placeholder, keep(loaded));
    // The placeholder is set at once, before any answer.
    ASSERT_EQ(view->shown.size(), 1u);
    EXPECT_EQ(view->shown[0], placeholder);
    RunLoop::main().drain();
    EXPECT_EQ(loaded.calls, 1) << url;
    EXPECT_FALSE(loaded.image) << url;
    EXPECT_FALSE(loaded.error.empty()) << url;
    // A failure leaves the placeholder as the only image ever set.
    EXPECT_EQ(view->shown.size(), 1u) << url;
  }
  // Only the 404 and the broken picture reach the host; the other three fail without a fetch.
  EXPECT_EQ(host.asked.size(), 2u) << "addresses that are no URL are never fetched";
  // Neither failure leaves anything on disk.
  EXPECT_EQ(cache.diskFileCount(), 0u);
}

TEST_F(ServicesImagesTest, RequestsForOneAddressShareATransferAndCancelledOnesStayQuiet) {
  host.holding = true;
  int finishedCalls = 0, cancelledCalls = 0;
  auto counting = [](int& counter) {
    return [&counter](ImagePtr, const std::string&, const std::string&, bool finished) {
      EXPECT_TRUE(finished);
      ++counter;
    };
  };
  // Three requests for one URL while the host holds: one fetch serves them all.
  downloader.download(kSkin, counting(finishedCalls));
  auto cancelled = downloader.download(kSkin, counting(cancelledCalls));
  downloader.download(kSkin, counting(finishedCalls));
  // The cancelled request's callback is never called, while the others still finish.
  downloader.cancel(cancelled);
  EXPECT_EQ(downloader.fetchCount(), 1u);
  host.release();
  // Answers reach the callbacks only on a later run-loop turn, not inside release().
  EXPECT_EQ(finishedCalls, 0);
  RunLoop::main().drain();
  EXPECT_EQ(finishedCalls, 2);
  EXPECT_EQ(cancelledCalls, 0);
}

TEST_F(ServicesImagesTest, AReusedViewShowsOnlyItsLatestPicture) {
  host.holding = true;
  auto view = std::make_shared<ImageViewStandIn>();
  auto placeholder = Image::emptyNamed("default_skin@3x");
  Loaded hero, skin;
  loader.setImage(view, kHero, placeholder, keep(hero));
  loader.setImage(view, kSkin, placeholder, keep(skin));
  host.release();
  RunLoop::main().drain();
  // The second setImage on the same view cancels the first load, whose completion never runs.
  EXPECT_EQ(hero.calls, 0) << "the replaced load is cancelled";
  ASSERT_TRUE(skin.image);
  // Placeholder, placeholder, then the skin picture: three images set.
  ASSERT_EQ(view->shown.size(), 3u);
  EXPECT_EQ(view->shown.back(), skin.image);

  // In memory now: a new cell shows it at once, without the placeholder.
  auto cell = std::make_shared<ImageViewStandIn>();
  loader.setImage(cell, kSkin, placeholder);
  // A memory hit is set at once, with no placeholder before it.
  ASSERT_EQ(cell->shown.size(), 1u);
  EXPECT_EQ(cell->shown[0], skin.image);

  // A view that goes away while its picture downloads is left alone; the completion still runs.
  host.holding = false;
  cache.clearMemory();
  cache.clearDisk();
  Loaded late;
  auto gone = std::make_shared<ImageViewStandIn>();
  // The host answers immediately now, so the fetch completes while the view is still alive; the
  // drain runs after the view is released.
  loader.setImage(gone, kHero, placeholder, keep(late));
  gone.reset();
  RunLoop::main().drain();
  EXPECT_EQ(late.calls, 1);
  EXPECT_TRUE(late.image);
}

// The shared loader over the process's HTTP client, against a picture host on loopback.
TEST_F(ServicesImagesTest, TheSharedLoaderDownloadsOverHttpOnceThenServesFromItsCaches) {
  sim::HttpServer server;
  // Port 0 lets the server pick a free port; baseUrl carries it.
  ASSERT_TRUE(server.start(0));
  const std::string png = servicetest::smallPng(0xff778899);
  server.route("GET", "/head/42.png", [&](const sim::HttpRequestView&) {
    sim::HttpReply reply;
    reply.contentType = "image/png";
    reply.body = png;
    return reply;
  });
  auto& shared = ImageLoader::shared();
  const std::string url = server.baseUrl() + "/head/42.png";
  const std::string missing = server.baseUrl() + "/head/404.png";

  Loaded first, failed;
  shared.load(url, keep(first));
  shared.load(missing, keep(failed));
  // Both loads run together; the wait stops as soon as each completion has run once, or fails
  // after 10.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return first.calls && failed.calls; }, 10));
  ASSERT_TRUE(first.image) << first.error;
  EXPECT_EQ(first.image->pixels().width, 2);
  EXPECT_FALSE(failed.image);
  // The HTTP status of the real transfer appears in the error text.
  EXPECT_NE(failed.error.find("404"), std::string::npos) << failed.error;
  // Only the successful picture is written to disk, byte for byte.
  EXPECT_EQ(ImageCache::shared().diskSize(), png.size());

  ImageCache::shared().clearMemory();
  Loaded again;
  shared.load(url, keep(again));
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return again.calls > 0; }, 10));
  EXPECT_EQ(again.type, ImageCacheType::Disk);
  // The disk hit is served without a second request reaching the server.
  EXPECT_EQ(server.requestsTo("/head/42.png").size(), 1u) << "the second request is not sent";
}

// Pictures of 5,792 x 5,792 (the largest square the decoders take, 100 to 500 KB each to
// download) on a screen, downloaded into its image views and drawn as the console's `shot`
// draws it: each holds the pixels it is drawn with, not the 128 MiB it would take decoded whole,
// and the shot shows them all. The app's peak memory with such pictures is
// bench/picture_memory_bench's measure.
TEST_F(ServicesImagesTest, AScreenOfHugePicturesCostsWhatItShows) {
  using graphicstest::Rgba;
  constexpr int kSide = 5792;
  // A pixel function that returns one colour everywhere, so any sampled point should show that
  // colour.
  auto flat = [](Rgba colour) { return [colour](int, int) { return colour; }; };
  struct Picture {
    const char* name;
    std::string bytes;
    Rgba colour;
  };
  // veil has alpha 128, so its picture is half-transparent and blends with the white screen.
  const Rgba red{200, 30, 40, 255}, blue{10, 40, 220, 255}, veil{230, 220, 20, 128};
  // The PNG as tightly packed as such pictures come; the others written quickly.
  const Picture pictures[] = {
      {"colour.png", graphicstest::pngOf(kSide, kSide, PNG_COLOR_TYPE_RGB, 8, flat(red)), red},
      {"alpha.png", graphicstest::pngOf(kSide, kSide, PNG_COLOR_TYPE_RGBA, 8, flat(veil), false, 1),
       veil},
      {"colour.jpg", graphicstest::jpegOf(kSide, kSide, JCS_RGB, flat(blue)), blue},
  };
  sim::HttpServer server;
  ASSERT_TRUE(server.start(0));
  for (const auto& picture : pictures) {
    ASSERT_FALSE(picture.bytes.empty()) << picture.name;
    // Captures the array element by reference; the array lives until the test ends, past every
    // request.
    server.route("GET", std::string("/huge/") + picture.name, [&picture](const auto&) {
      sim::HttpReply reply;
      reply.body = picture.bytes;
      return reply;
    });
  }

  // Pictures other tests drew are none of this screen's.
  PictureBudget::shared()->clear();
  auto window = make<Window>();
  auto screen = make<ViewController>();
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  std::vector<std::shared_ptr<ImageView>> views;
  int loaded = 0;
  for (std::size_t i = 0; i < std::size(pictures); ++i) {
    // Two columns at x 10 and 160, rows at y 20 and 130: picture 2 sits at (10, 130), each view
    // 140 x 100 points.
    auto view = make<ImageView>(Rect(10 + 150 * (i % 2), 20 + 110 * (i / 2), 140, 100));
    view->setContentMode(ContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    view->setImageWithURL(server.baseUrl() + "/huge/" + pictures[i].name, nullptr,
                          [&loaded](auto&&...) { ++loaded; });
    screen->view()->addSubview(view);
    views.push_back(view);
  }
  // Waits up to 60 for all three completions.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return loaded == int(views.size()); }, 60));
  for (std::size_t i = 0; i < views.size(); ++i) {
    ASSERT_TRUE(views[i]->image()) << pictures[i].name;
    // With no @2x in these names, each image's point size equals its pixel side.
    EXPECT_EQ(views[i]->image()->size(), (Size{kSide, kSide})) << "its own size, in points";
  }

  const auto shot = home() / "shot.png";
  ASSERT_TRUE(renderScreen(*window, shot));
  auto drawn = Image::fromData(*readFile(shot));
  ASSERT_TRUE(drawn);
  const PixelBuffer& px = drawn->pixels();
  for (std::size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE(pictures[i].name);
    // The view's centre (70, 50) in window points; the shot is drawn at scale 2, hence the doubled
    // pixel index.
    const Point centre = views[i]->convertPointToWindow({70, 50});
    const Rgba c = pictures[i].colour;
    // Over the white screen, a translucent picture shows its colour blended with white.
    auto over = [&](unsigned v) { return (v * c.a + 255 * (255 - c.a) + 127) / 255; };
    const std::uint32_t expected = 0xff000000u | over(c.r) << 16 | over(c.g) << 8 | over(c.b);
    graphicstest::expectNear(px.pixel(int(centre.x * 2), int(centre.y * 2)), expected, 4);
  }
  // A square filling 140 x 100 points scales to 140 x 140 points, 280 x 280 pixels at scale 2, so
  // 3 × 280 × 280 × 4 = 940,800 bytes.
  EXPECT_EQ(PictureBudget::shared()->heldBytes(), views.size() * 280 * 280 * 4)
      << "each decoded at its drawn size: filling 140 x 100 points, 280 x 280 pixels";
}

// The memory cache counts what its pictures hold: a downloaded one its encoded bytes, as its
// drawn pixels count in the picture budget. At the limit all stay; one byte short, the least
// recently used goes; the newest stays even alone past it.
TEST_F(ServicesImagesTest, TheMemoryCacheCountsWhatItsPicturesHold) {
  const std::string bytes = graphicstest::pngOf(800, 800, PNG_COLOR_TYPE_RGB, 8, [](int, int) {
    return graphicstest::Rgba{1, 2, 3, 255};
  });
  const std::size_t one = bytes.size();
  // A picture decoded only on use is charged its encoded size in the memory cache.
  ASSERT_EQ(Image::fromDataOnUse(bytes)->memoryCost(), one);
  struct Case {
    const char* name;
    std::size_t limit;
    std::size_t kept;
  };
  // With three pictures of one cost: a limit of 3·one keeps all; 3·one − 1 evicts "a", the least
  // recently stored; one − 1 keeps only "c", alone over the limit.
  const Case cases[] = {
      {"at the limit", 3 * one, 3},
      {"one byte short", 3 * one - 1, 2},
      {"less than one", one - 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A cache with its own folder and memory limit, built new for each case.
    ImageCache memory(home() / "cache", c.limit);
    for (const char* key : {"a", "b", "c"}) memory.store(key, Image::fromDataOnUse(bytes), "");
    EXPECT_EQ(memory.memoryCount(), c.kept);
    EXPECT_TRUE(memory.imageFromMemory("c")) << "the newest stays";
    // "a" is evicted first, so it survives only when all three fit.
    EXPECT_EQ(static_cast<bool>(memory.imageFromMemory("a")), c.kept == 3);
  }
}
