// One command through the service client, turn about with the same request sent by plain
// libcurl on one reused easy handle set up as the client sets up its own; "ratio" is the
// client's real time over libcurl's, "cpu_ratio" the calling thread's processor time.
//
// What the client's side counts is everything a command costs the app per request, up to its
// handler and after it: the form built from the session records, the request on the HTTP
// client, the main loop's turns, the reply read as the envelope and handed to the handler, and
// the spinner's requests to the window. With spinner:1 the command shows the spinner as a
// screen's command does: it is added to the application window, shown, hidden once the handler
// has run, and the loop's clock is moved past its hiding so that it leaves the window, as it
// would before the player's next request. With spinner:0 the command shows none, as a
// refresh in the background does; the client still clears the window of spinners.
//
// The plain side sends the same bytes (address, form, headers) and reads the reply as the same
// envelope (parsed, code checked, content taken). It builds nothing and shows nothing: the form
// encoding and, with spinner:1, the spinner's views count against the client alone.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "app/service/AFNetWorkTool.h"
#include "bench/VersusEasy.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/HttpFormat.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UserInterfaceState.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shared/Config.h"
#include "sim/service/ServiceInterface.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/ServiceSim.h"

namespace {

using Event = varsk::AFNetWorkTool::WindowEvent::Kind;

bool sawEvent(Event kind) {
  for (const auto& event : varsk::AFNetWorkTool::windowEvents())
    if (event.kind == kind) return true;
  return false;
}

void BM_ServiceClientVersusEasy(benchmark::State& state) {
  const bool spinner = state.range(0) == 1;
  testsupport::TempDir home;
  platform::Sandbox::setHome(home.path());
  // A new loop for each run, as each test has: the spinner's hiding runs on the platform clock,
  // which the client's side moves on; replies still come in real time.
  platform::RunLoop::resetMain();
  auto& loop = platform::RunLoop::main();
  loop.useManualClock(testsupport::kTestEpoch);
  platform::resetUserInterfaceState();
  varsk::Config::reset();
  testsupport::ServiceSim sim;
  auto window = platform::make<platform::Window>();
  window->setRootViewController(std::make_shared<platform::ViewController>());
  window->makeKeyAndVisible();
  const std::size_t windowViews = window->subviews().size();
  varsk::AFNetWorkTool::clearWindowEvents();
  auto& client = varsk::AFNetWorkTool::sharedClient();

  // The award types: a command without session fields and with a real reply.
  const std::string form = platform::formEncode({{"command", "AwardType"}});
  bench::EasyRequest easy(sim.interfaceUrl(),
                          {"OS: iOS", "Ver: " + platform::Device::appShortVersion(),
                           "User-Agent: VarskBox/" + platform::Device::appShortVersion(),
                           "Content-Type: application/x-www-form-urlencoded; charset=utf-8"},
                          &form);

  auto clientRoundTrip = [&] {
    bool done = false, ok = false;
    client.getAwardSuccess([&](const platform::Json&, bool success) { done = true, ok = success; },
                           [&](const std::string&) { done = true; }, spinner);
    loop.runUntil([&] { return done; }, 10);
    // The spinner's removal was queued behind the handler, and runs on the loop's next turn
    // (here, or at the start of the next round trip); its hiding then ends on the clock.
    if (spinner) loop.advance(platform::ProgressHUD::kAnimationDuration);
    return ok;
  };
  // The same work on the plain side: the reply read as the envelope, its content taken.
  auto easyRoundTrip = [&] {
    if (!easy.perform()) return false;
    auto reply = nlohmann::json::parse(easy.reply().body, nullptr, false);
    if (!reply.is_object() || reply.value("code", -1) != 0) return false;
    auto content = reply.find("content");
    return content != reply.end() && !content->is_null();
  };
  bench::measureTurnAbout(state, clientRoundTrip, easyRoundTrip, "easy", 1,
                          [&] { sim.service().clearLog(); });

  // The client did what the player sees, and left nothing on the window.
  if (sawEvent(Event::SpinnerShown) != spinner)
    state.SkipWithError("the spinner did not show as asked");
  else if (window->subviews().size() != windowViews)
    state.SkipWithError("a spinner stayed on the window");
}

BENCHMARK(BM_ServiceClientVersusEasy)
    ->ArgName("spinner")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
