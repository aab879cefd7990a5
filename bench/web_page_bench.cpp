// A web page from its markup to the screen, as the player waits for it: the first screen of an
// article of 50 KB, 200 KB or 2 MB through its page process, for the app's first page (the page
// launcher started anew), for any later page (a new page process, started by the launcher that
// is up: "cold") and for the same page laid out again by its process at another width ("warm");
// a screen drawn from the page's drawing list while the player reads; and, beside them, what the
// HTML engine itself costs in this process (parse, layout, the drawing list). Goals: a 200 KB
// article's first screen within 0.25 s in a new page process, and a screen drawn in a time that
// does not grow with the page. Then the hostile pages the tests show failing or showing in words:
// what each costs the app's own thread (its busiest turn of the loop) and memory while its page
// process works. Goals: no turn past 0.25 s of the app's CPU, and under 50 MB added to its peak.
#include <time.h>

#include <algorithm>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Geometry.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/HttpPageLoader.h"
#include "platform/ui/WebView.h"
#include "platform/web/DrawingList.h"
#include "platform/web/PageDocument.h"
#include "platform/web/PageProcess.h"
#include "platform/web/PageResources.h"
#include "sim/HttpServer.h"
#include "tests/platform/hostile_pages.h"
#include "tests/support/AddedPeak.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 480;
constexpr double kScale = 2;

// An article as news sites write them: headings, paragraphs of Chinese with English words and
// numbers among them, links, a list and a table now and then, up to `bytes`.
std::string article(std::size_t bytes) {
  static const char* const kSentences[] = {
      "本赛季的绝世名将榜已经更新，排名前十的玩家将获得限定皮肤与称号。",
      "The patch notes list 42 balance changes, mostly to heroes released last year.",
      "活动期间每日登录即可领取积分，积分可在积分商城兑换道具和头像框。",
      "Players in the eastern servers reported lag during the evening peak hours.",
      "官方表示将在下周维护后修复该问题，并为受影响的玩家补发奖励。",
  };
  std::string html =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>资讯</title><style>"
      "body{font-size:15px;color:#333} .meta{color:#999;font-size:12px} "
      "p{line-height:1.6} table{border-collapse:collapse}</style></head><body>";
  for (int section = 0; html.size() < bytes; ++section) {
    html += "<h2>第" + std::to_string(section + 1) + "节 Section " + std::to_string(section + 1) +
            "</h2><p class=\"meta\">2024-05-0" + std::to_string(section % 9 + 1) + " 编辑部</p>";
    for (int p = 0; p < 6; ++p) {
      html += "<p>";
      for (int s = 0; s < 4; ++s) html += kSentences[(section + p + s) % 5];
      html += " <a href=\"/news/" + std::to_string(section * 10 + p) + "\">阅读全文 more</a></p>";
    }
    if (section % 3 == 0)
      html +=
          "<ul><li>英雄调整 hero changes</li><li>装备调整 item changes</li>"
          "<li>新皮肤 new skins</li></ul>";
    if (section % 4 == 0)
      html +=
          "<table><tr><th>排名</th><th>名将</th><th>积分</th></tr><tr><td>1</td>"
          "<td>烈风骑</td><td>9800</td></tr><tr><td>2</td><td>碧水谋士</td><td>9650</td>"
          "</tr></table>";
  }
  return html + "</body></html>";
}

const std::string& articleOf(std::size_t kb) {
  static std::string pages[3];
  const int at = kb == 50 ? 0 : kb == 200 ? 1 : 2;
  if (pages[at].empty()) pages[at] = article(kb * 1000);
  return pages[at];
}

std::unique_ptr<platform::PageDocument> build(const std::string& html) {
  return std::make_unique<platform::PageDocument>(html, "http://127.0.0.1/article.html",
                                                  platform::PageResources::shared(),
                                                  platform::PageContainer::Hooks{});
}

void setSize(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// A web view showing the article, laid out by its page process; empty when it failed.
std::shared_ptr<platform::WebView> shown(const std::string& html) {
  auto web = platform::make<platform::WebView>(platform::Rect(0, 0, kWidth, kHeight));
  web->loadHTMLString(html, "http://127.0.0.1/article.html");
  platform::RunLoop::main().runUntil([&] { return !web->isLoading(); }, 30);
  if (web->pageText().empty()) return nullptr;
  return web;
}

// The first screen of the article through a new page process, the launcher started anew (the
// app's first page) or already up.
void firstScreen(benchmark::State& state, bool firstPage) {
  const auto& html = articleOf(static_cast<std::size_t>(state.range(0)));
  if (!firstPage) shown("<p>up</p>");
  for (auto _ : state) {
    if (firstPage) {
      state.PauseTiming();
      platform::PageProcess::endAll();
      state.ResumeTiming();
    }
    auto web = shown(html);
    if (!web) {
      state.SkipWithError("the page did not show");
      break;
    }
    benchmark::DoNotOptimize(web->snapshot(kScale));
  }
  setSize(state, html.size());
}

void BM_FirstScreenOfTheAppsFirstPage(benchmark::State& state) { firstScreen(state, true); }
void BM_FirstScreenCold(benchmark::State& state) { firstScreen(state, false); }

// The page laid out again by its process, as after a rotation, and its first screen drawn.
void BM_FirstScreenWarm(benchmark::State& state) {
  const auto& html = articleOf(static_cast<std::size_t>(state.range(0)));
  auto web = shown(html);
  if (!web) {
    state.SkipWithError("the page did not show");
    return;
  }
  double width = kWidth;
  for (auto _ : state) {
    width = width == kWidth ? kWidth - 1 : kWidth;
    const double before = web->contentHeight();
    web->setFrame(platform::Rect(0, 0, width, kHeight));
    web->stringByEvaluatingJavaScript("document.body.scrollHeight");
    platform::RunLoop::main().runUntil([&] { return !platform::RunLoop::main().awaitsReal(); }, 30);
    benchmark::DoNotOptimize(before);
    benchmark::DoNotOptimize(web->snapshot(kScale));
  }
  setSize(state, html.size());
}

// A screen from the middle of the page, as the player scrolls: drawn from the list the page
// process sent.
void BM_ScreenWhileReading(benchmark::State& state) {
  const auto& html = articleOf(static_cast<std::size_t>(state.range(0)));
  auto web = shown(html);
  if (!web) {
    state.SkipWithError("the page did not show");
    return;
  }
  const double height = web->contentHeight();
  web->scrollView()->setContentOffset({0, height / 2});
  for (auto _ : state) benchmark::DoNotOptimize(web->snapshot(kScale));
  state.counters["page_px"] = height;
}

// The engine alone, in this process: what the page process does for the article.
void BM_EngineParse(benchmark::State& state) {
  const auto& html = articleOf(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto page = build(html);
    benchmark::DoNotOptimize(page.get());
  }
  setSize(state, html.size());
}

void BM_EngineLayout(benchmark::State& state) {
  const auto& html = articleOf(static_cast<std::size_t>(state.range(0)));
  auto page = build(html);
  int width = kWidth;
  for (auto _ : state) {
    // Another width each time, as a rotation would, so no pass is skipped as unchanged.
    benchmark::DoNotOptimize(page->layout(width, kHeight));
    width = width == kWidth ? kWidth - 1 : kWidth;
  }
  setSize(state, html.size());
}

void BM_EngineDrawingList(benchmark::State& state) {
  const auto& html = articleOf(static_cast<std::size_t>(state.range(0)));
  auto page = build(html);
  page->layout(kWidth, kHeight);
  for (auto _ : state) benchmark::DoNotOptimize(page->record().itemCount());
  setSize(state, html.size());
}

// The CPU time this thread has used, in seconds.
double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One hostile page, loaded over HTTP into a new page process until it shows or fails: the time
// that takes, and beside it the app's busiest turn (its own CPU) and what it added to the app's
// peak memory.
void BM_HostilePage(benchmark::State& state, const std::string& name) {
  static sim::HttpServer* server = [] {
    auto* s = new sim::HttpServer;
    if (!s->start(0)) return s;
    for (const auto& served : pagetest::hostileResources())
      s->route("GET", served.path, [served](const sim::HttpRequestView&) {
        sim::HttpReply r = sim::HttpReply::text(served.body);
        r.contentType = served.type;
        r.delaySeconds = served.delaySeconds;
        return r;
      });
    return s;
  }();
  platform::HttpClient client;
  shown("<p>up</p>");
  double busiest = 0, added = 0;
  for (auto _ : state) {
    const testsupport::AddedPeak peak;
    auto web = platform::make<platform::WebView>(platform::Rect(0, 0, kWidth, kHeight));
    web->setPageLoader(std::make_shared<platform::HttpPageLoader>(client));
    platform::URLRequest request;
    request.url = server->baseUrl() + "/" + name;
    web->loadRequest(request);
    double lastCpu = threadCpuSeconds();
    const bool settled = platform::RunLoop::main().runUntil(
        [&] {
          const double now = threadCpuSeconds();
          busiest = std::max(busiest, now - lastCpu);
          lastCpu = now;
          return !web->isLoading() || !web->pageText().empty();
        },
        60);
    added = std::max(added, peak.mib());
    if (!settled) {
      state.SkipWithError("the page neither showed nor failed");
      break;
    }
  }
  state.counters["busiest_turn_ms"] = busiest * 1000;
  state.counters["added_peak_mb"] = added;
}

#define PAGE_SIZES ArgName("KB")->Arg(50)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_FirstScreenOfTheAppsFirstPage)->PAGE_SIZES->Iterations(5);
BENCHMARK(BM_FirstScreenCold)->PAGE_SIZES;
BENCHMARK(BM_FirstScreenWarm)->PAGE_SIZES;
BENCHMARK(BM_ScreenWhileReading)->PAGE_SIZES;
BENCHMARK(BM_EngineParse)->PAGE_SIZES;
BENCHMARK(BM_EngineLayout)->PAGE_SIZES;
BENCHMARK(BM_EngineDrawingList)->PAGE_SIZES;

}  // namespace

const int kHostilePages = [] {
  for (const auto& name : pagetest::hostilePageNames())
    benchmark::RegisterBenchmark(("BM_HostilePage/" + name).c_str(), BM_HostilePage, name)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  return 0;
}();

BENCHMARK_MAIN();
