#include "console/ConsoleProgram.h"

#include <unistd.h>

#include <csignal>
#include <fstream>

#include "app/login/LoginSettings.h"
#include "app/service/ServiceSettings.h"
#include "console/Console.h"
#include "console/ConsoleOptions.h"
#include "console/ImPeer.h"
#include "console/PeerPlayer.h"
#include "console/Signals.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/ui/Application.h"
#include "shared/Config.h"

namespace console {

namespace {

std::filesystem::path& peerProgram() {
  static std::filesystem::path program;
  return program;
}

}  // namespace

std::filesystem::path logFile() { return platform::Sandbox::library() / "Logs" / "varsk-box.log"; }

void setPeerProgram(std::filesystem::path program) { peerProgram() = std::move(program); }

int runProgram(int argc, char** argv, const DelegateFactory& makeDelegate, std::ostream& out,
               std::ostream& err) {
  auto options = parseOptions(argc, argv);
  if (!options) {
    err << "varsk-box: " << options.error << " (see --help)\n";
    return 2;
  }
  if (options->help) {
    out << usage();
    return 0;
  }
  if (options->script && !std::ifstream(*options->script)) {
    err << "varsk-box: cannot read the script " << options->script->string() << "\n";
    return 2;
  }

  std::signal(SIGPIPE, SIG_IGN);
  platform::Sandbox::setHome(options->home ? *options->home : platform::Sandbox::defaultHome());
  // The app's debug lines would break up the screen the player reads; they go back to standard
  // error when the console ends.
  struct LogBack {
    bool toFile;
    ~LogBack() {
      if (toFile) platform::logToFile({});
    }
  } logBack{!options->verbose && platform::logToFile(logFile())};
  auto& loop = platform::RunLoop::main();
  if (options->fastClock)
    loop.useManualClock(platform::SystemClock().now());
  else if (loop.isManual())
    loop.useSystemClock();
  try {
    applySettings(*options);
  } catch (const varsk::InvalidSetting& e) {
    // A setting of the wrong shape stops the app before it starts.
    err << "varsk-box: " << e.what() << "\n";
    return 2;
  }
  if (options->imPeer) {
    // The terminal's Ctrl-C is the console's.
    std::signal(SIGINT, SIG_IGN);
    int status = PeerPlayer::serve(STDIN_FILENO, STDOUT_FILENO);
    loop.releasePending();
    return status;
  }
  catchEndSignals();
  // The player answers the payment app here, with "pay".
  Console::applyOwnSettings();
  if (!peerProgram().empty()) {
    auto peerOptions = options->serviceArguments;
    if (options->verbose) peerOptions.push_back("--verbose");
    ImPeer::setProgram(peerProgram(), std::move(peerOptions));
  }

  out << "sandbox: " << platform::Sandbox::home().string() << "\n";
  if (!options->simPorts.empty()) {
    out << "services: maker-sim on " << kSimHost << ", ports";
    for (const auto& [key, port] : options->simPorts) out << " " << key << " " << port;
    out << "\n";
  } else if (options->settings.empty()) {
    // Not pointed at maker-sim: say where the app will knock.
    auto& config = varsk::Config::shared();
    out << "services: " << config.string(varsk::kServiceBaseUrl) << ", login host "
        << config.string(varsk::kLoginHost) << ":" << config.string(varsk::kLoginPort)
        << " (no --sim-ports given: start maker-sim and pass its ready line to use the "
           "simulated services)\n";
  }
  const bool atTerminal = !options->script && ::isatty(STDIN_FILENO) == 1;
  if (atTerminal) {
    std::signal(SIGINT, [](int) { Console::interruptAtTerminal(STDIN_FILENO); });
    out << "Type help for the commands, quit to end.\n";
  }
  Console console(out, options->settleSeconds);
  for (const auto& [key, port] : options->simPorts)
    if (key == "service") console.watchServices(kSimHost, static_cast<std::uint16_t>(port));
  console.launch(makeDelegate ? makeDelegate() : nullptr);
  int status =
      options->script ? console.runScript(*options->script, err) : console.interact(STDIN_FILENO);
  platform::log("varsk-box: " + console.waitedReport());
  ImPeer::shared().end();
  console.terminate();
  // The app's screens, and what timers and pending tasks hold, go while the singletons they
  // talk to still live.
  platform::Application::resetShared();
  loop.releasePending();
  out << std::flush;
  return status;
}

}  // namespace console
