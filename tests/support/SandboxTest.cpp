#include "tests/support/SandboxTest.h"

#include <cstdlib>
#include <random>
#include <string>

#include "platform/foundation/BackgroundQueue.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/net/Network.h"
#include "platform/services/ServiceState.h"
#include "platform/ui/UserInterfaceState.h"
#include "shared/Config.h"

namespace testsupport {

TempDir::TempDir() {
  std::random_device rd;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("varsk-test-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void SandboxTest::SetUp() {
  platform::Sandbox::setHome(dir_.path() / "home");
  platform::RunLoop::resetMain();
  platform::RunLoop::main().useManualClock(kTestEpoch);
  platform::NotificationCenter::defaultCenter().removeAll();
  platform::resetUserInterfaceState();
  varsk::Config::reset();
  // The phone as a fresh process finds it: a test that changed it must not leave it changed
  // for the next one in the same binary.
  const char* zone = std::getenv("TZ");
  platform::Device::setTimeZone(zone && *zone ? zone : "Asia/Shanghai");
  platform::Device::setScreen(320, 568, 2);
  platform::Device::setSystemVersion("9.3.5");
  platform::Network::setType(platform::Network::kWifi);
  platform::resetServiceState();
}

void SandboxTest::TearDown() {
  // What the test left on the background queue ends while its sandbox and main loop are there.
  platform::finishBackground();
  platform::NotificationCenter::defaultCenter().removeAll();
}

}  // namespace testsupport
