// One JSON POST command through the service client to the simulated service interface on
// loopback, turn about with the same request sent by plain libcurl on one reused easy handle,
// set up as the client sets up its own, whose reply is read as the same envelope. The "ratio"
// counter is the client's time over libcurl's (goal: at most 1.1): what the form building, the
// HTTP client on the main loop and the spinner stand-in cost.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "app/service/AFNetWorkTool.h"
#include "bench/VersusEasy.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/HttpFormat.h"
#include "sim/service/ServiceInterface.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/ServiceSim.h"

namespace {

void BM_ServiceClientVersusEasy(benchmark::State& state) {
  testsupport::TempDir home;
  platform::Sandbox::setHome(home.path());
  testsupport::ServiceSim sim;
  auto& client = varsk::AFNetWorkTool::sharedClient();
  auto& loop = platform::RunLoop::main();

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
                           [&](const std::string&) { done = true; }, false);
    loop.runUntil([&] { return done; }, 10);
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
}

BENCHMARK(BM_ServiceClientVersusEasy)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
