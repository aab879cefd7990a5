#pragma once

// What the console tests share: a console over the sample app, in a sandbox of its own, and a
// player at a terminal.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include "activities/welfare/ScratchView.h"
#include "app/login/SessionRecords.h"
#include "console/Console.h"
#include "console/ConsoleProgram.h"
#include "console/ImPeer.h"
#include "console/ScreenText.h"
#include "console/ServiceWatch.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Network.h"
#include "platform/net/TcpSocket.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/location/LocationManager.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "sim/QrCodePicture.h"
#include "sim/service/PcClientPage.h"
#include "sim/service/ServiceInterface.h"
#include "tests/support/SampleApp.h"
#include "tests/support/SandboxTest.h"
#include "tests/support/ServiceSim.h"
#include "tests/support/WaitUntil.h"

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

// Outside any unnamed namespace: the test files that share these fixtures may be compiled
// together or apart, and GoogleTest holds a suite to one fixture class across them.

inline constexpr const char* kHomeScreen =
    "navigation: \"首页\"\n"
    "[登录]\n"
    "tabs: [首页] 资讯 更多\n";

// How many times `text` shows in `in`, overlapping ones too.
inline int occurrences(const std::string& in, const std::string& text) {
  int found = 0;
  for (auto at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) ++found;
  return found;
}

class ConsoleTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    app = std::make_shared<testsupport::SampleAppDelegate>();
    console.launch(app);
    launched = printed();
  }

  // What the console printed since the last call.
  std::string printed() {
    std::string text = out.str();
    out.str("");
    return text;
  }
  // Runs a line whose output does not matter; true when it was done.
  bool act(const std::string& line) {
    bool done = static_cast<bool>(console.execute(line));
    printed();
    return done;
  }
  std::string run(const std::string& line) {
    console.execute(line);
    return printed();
  }
  std::filesystem::path writeScript(const std::string& text) {
    auto path = home() / "flow.txt";
    std::ofstream(path) << text;
    return path;
  }

  std::shared_ptr<testsupport::SampleAppDelegate> app;
  std::string launched;
  std::ostringstream out;
  console::Console console{out};
};

// A player at a terminal: the keys go through a pseudo-terminal, the console runs on real time.
class TerminalTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    platform::RunLoop::main().useSystemClock();
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          screen_.append(buffer, static_cast<std::size_t>(n));
        }
        shown_.notify_all();
      }
    });
  }
  void TearDown() override {
    ::close(slave_);
    ::close(master_);
    if (reader_.joinable()) reader_.join();
    ConsoleTest::TearDown();
  }

  // What the terminal has shown so far.
  std::string terminal() {
    std::lock_guard<std::mutex> lock(mutex_);
    return screen_;
  }
  // Waits until the terminal has shown `text` `times` times in all. The bound only keeps a
  // console that never answers from hanging the run: a loaded machine answers well within it.
  bool shows(const std::string& text, int times = 1, double seconds = 120) {
    std::unique_lock<std::mutex> lock(mutex_);
    return shown_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return occurrences(screen_, text) >= times; });
  }
  void keys(const std::string& text) {
    ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  int master_ = -1, slave_ = -1;

 private:
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable shown_;
  std::string screen_;
};
