// A chat opened from the messages list and closed again, as the player does it: the chat screen
// pushed over the real messages list (HomeVC_third) until its newest page is on screen as the
// console prints it, then the back, until the list, refreshed from the store, is on screen. Four
// players' histories, each its own sandbox with its store (50, 5,000, 50,000 and 300,000
// messages with one friend, and ten with another), the account logged in to the simulated IM
// server once for all. Each iteration goes through the four in turn, the first changing every
// time: the first open and back after the switch run on a store opened afresh ("cold"), the
// second on a warm one, as in a running app. What is timed is the main thread's CPU time
// (CLOCK_THREAD_CPUTIME_ID: the simulated services run on threads of their own) and the wall
// time, on the manual clock, so transitions cost no real time. Counters, in ms: push_ and
// back_ (warm) and cold_back_, CPU and wall, per size; ratios of 300,000 over 50 for each.
// Goal: at most 1.2 for the back, a list that costs what it shows.
//
//   build/bench/chat_reopen_bench
#include <time.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ChatScreenBench.h"
#include "bench/ImServices.h"
#include "im/IMDravTool.h"
#include "im/SocketGCDTCPClient.h"
#include "im/messages/HomeVC_third.h"
#include "platform/testing/DescribeScreen.h"
#include "sim/SimAccounts.h"

namespace {

using bench::ChatScreenBench;

constexpr std::array<int, 4> kSizes = {50, 5000, 50000, 300000};

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Cost {
  double cpu = 0;
  double wall = 0;
  Cost& operator+=(const Cost& other) {
    cpu += other.cpu;
    wall += other.wall;
    return *this;
  }
};

template <typename Work>
Cost measure(Work work) {
  const double cpu0 = threadCpuSeconds(), wall0 = wallSeconds();
  work();
  return {threadCpuSeconds() - cpu0, wallSeconds() - wall0};
}

void BM_ChatOverTheMessagesList(benchmark::State& state) {
  bench::ImServices services(sim::SimAccounts::defaultDataDir());
  if (!services.started()) {
    state.SkipWithError("the simulated services did not start");
    return;
  }
  const auto demo = services.ssoLogin("demo", "demo1234");
  if (!demo) {
    state.SkipWithError("the IM login through the login host failed");
    return;
  }
  auto& loop = platform::RunLoop::main();
  loop.useManualClock(testsupport::kTestEpoch);
  platform::Device::setScreen(320, 568, 2);

  std::vector<std::unique_ptr<testsupport::TempDir>> homes;
  for (const int size : kSizes) {
    homes.push_back(std::make_unique<testsupport::TempDir>());
    platform::Sandbox::setHome(homes.back()->path());
    auto& defaults = platform::UserDefaults::standard();
    defaults.set("sso_verify_2",
                 platform::Json{{"id", demo->id}, {"ST", demo->st}, {"userName", demo->userName}});
    defaults.set("imIP", "127.0.0.1");
    defaults.synchronize();
    varsk::IMFMDBTool::instance().insertFriendDataWithData(
        {ChatScreenBench::partner(), ChatScreenBench::otherPartner()}, ChatScreenBench::kMe);
    const auto file = platform::Sandbox::documents() / varsk::IMFMDBTool::kFileName;
    ChatScreenBench::storeConversation(file, ChatScreenBench::kPartner, size);
    ChatScreenBench::storeConversation(file, ChatScreenBench::kOtherPartner, 10);
  }

  platform::Sandbox::setHome(homes.front()->path());
  auto window = platform::make<platform::Window>();
  auto list = platform::make<varsk::HomeVC_third>();
  auto navigation = platform::make<platform::NavigationController>(list);
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  ChatScreenBench::settle();
  // Logged in once: later appearances of the list only refresh it.
  if (!loop.runUntil(
          [] { return varsk::IMDravTool::sharedInstance().tcpClient().socketConnectStatus(); },
          10)) {
    state.SkipWithError("the messages list did not log in to IM");
    return;
  }
  loop.runUntil([] { return false; }, 0.5);

  // The chat opened from the list and closed; false when a screen is not what it should be.
  auto openAndBack = [&](int size, Cost& push, Cost& back) {
    std::shared_ptr<varsk::ChatMsgVC> chat;
    push += measure([&] {
      chat = platform::make<varsk::ChatMsgVC>();
      chat->setPerson(ChatScreenBench::partner());
      navigation->pushViewController(chat, false);
      ChatScreenBench::settle();
      std::string screen = platform::describeScreen();
      benchmark::DoNotOptimize(screen);
    });
    const bool chatShown =
        chat->dataAry().size() == std::min<std::size_t>(size, varsk::ChatMsgVC::kPageSize);
    back += measure([&] {
      navigation->popViewController(false);
      ChatScreenBench::settle();
      std::string screen = platform::describeScreen();
      benchmark::DoNotOptimize(screen);
    });
    return chatShown && list->dataAry().size() == 2;
  };

  std::array<Cost, kSizes.size()> push{}, back{}, coldPush{}, coldBack{};
  std::int64_t count = 0;
  for (auto _ : state) {
    Cost iteration;
    for (std::size_t k = 0; k < kSizes.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(count)) % kSizes.size();
      platform::Sandbox::setHome(homes[i]->path());
      // The store goes with the sandbox: the first open after the switch finds it closed.
      bool shown = openAndBack(kSizes[i], coldPush[i], coldBack[i]);
      Cost warmPush, warmBack;
      shown = openAndBack(kSizes[i], warmPush, warmBack) && shown;
      if (!shown) {
        state.SkipWithError("the chat or the list is not what it should be");
        return;
      }
      push[i] += warmPush;
      back[i] += warmBack;
      iteration += warmPush;
      iteration += warmBack;
    }
    state.SetIterationTime(iteration.wall);
    ++count;
  }
  if (count == 0) return;
  const double n = static_cast<double>(count);
  auto name = [](const char* what, int size) { return std::string(what) + std::to_string(size); };
  for (std::size_t i = 0; i < kSizes.size(); ++i) {
    state.counters[name("push_cpu_ms_", kSizes[i])] = push[i].cpu / n * 1e3;
    state.counters[name("back_cpu_ms_", kSizes[i])] = back[i].cpu / n * 1e3;
    state.counters[name("back_wall_ms_", kSizes[i])] = back[i].wall / n * 1e3;
    state.counters[name("cold_back_cpu_ms_", kSizes[i])] = coldBack[i].cpu / n * 1e3;
  }
  const std::size_t last = kSizes.size() - 1;
  state.counters["ratio_back_cpu"] = back[last].cpu / back[0].cpu;
  state.counters["ratio_back_wall"] = back[last].wall / back[0].wall;
  state.counters["ratio_cold_back_cpu"] = coldBack[last].cpu / coldBack[0].cpu;
  state.counters["ratio_push_cpu"] = push[last].cpu / push[0].cpu;
  state.counters["ratio_push_wall"] = push[last].wall / push[0].wall;

  window->setRootViewController(nullptr);
  varsk::IMDravTool::sharedInstance().loginOutAction();
  loop.runUntil([] { return false; }, 0.2);
  varsk::IMDravTool::sharedInstance().tcpClient().cutOffSocket();
  loop.releasePending();
}

BENCHMARK(BM_ChatOverTheMessagesList)
    ->Iterations(30)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
