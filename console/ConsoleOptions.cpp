/*
 * Turns varsk-box's command line into ConsoleOptions and puts its settings into effect.
 * parseOptions reads argv once: plain flags set booleans, and value options take their value after
 * "=" or from the next argument. The options that point the app at its services are kept as typed
 * in serviceArguments and become (setting, value) pairs in options.settings, in the order given.
 * --sim-ports expands maker-sim's JSON ready line into several such pairs plus the simPorts list.
 * applySettings later writes every pair into the shared Config.
 */
#include "console/ConsoleOptions.h"

#include <algorithm>
#include <iterator>

#include <nlohmann/json.hpp>

#include "account/mall/StorePageSettings.h"
#include "account/password/PasswordPageSettings.h"
#include "app/kit/MinePageSettings.h"
#include "app/login/LoginSettings.h"
#include "app/service/ServiceSettings.h"
#include "encyclopedia/rank/RankPageSettings.h"
#include "im/SocketGCDUDPClient.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"

namespace console {

namespace {

// Where maker-sim's static host keeps the page-view site.
constexpr const char* kPageViewPath = "/pageview";

using Result = Parsed<ConsoleOptions>;

// Every name here has a branch in parseOptions, and the last else takes --sim-ports, so an added
// name needs its own branch or its value would be read as maker-sim's JSON.
constexpr std::string_view kValueOptions[] = {"--home",   "--script", "--settle",    "--service",
                                              "--static", "--login",  "--im-lookup", "--sim-ports"};

bool isHttpUrl(const std::string& url) {
  return platform::startsWith(url, "http://") || platform::startsWith(url, "https://");
}

std::string withoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Only a JSON integer from 1 to 65535 passes: 80.0 and "80" are refused. It is read as long long
// so that a huge value fails the range check instead of wrapping in the int.
std::optional<int> portNumber(const nlohmann::json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  auto port = value.get<long long>();
  if (port <= 0 || port > 65535) return std::nullopt;
  return static_cast<int>(port);
}

// The ports of maker-sim's ready line, as the app's settings.
std::optional<std::string> simPortSettings(const std::string& line, ConsoleOptions& options) {
  auto parsed = platform::parseJson(line);
  // Keys the line lacks are skipped below, not errors; only a present key with a bad port fails.
  if (!parsed || !parsed->is_object()) return "--sim-ports needs maker-sim's JSON line";
  const auto& ports = *parsed;
  auto url = [](int port) {
    return "http://" + std::string(kSimHost) + ":" + std::to_string(port);
  };
  struct Slot {
    const char* key;
    const varsk::Setting* setting;
  };
  for (const Slot& slot :
       {Slot{"service", &varsk::kServiceBaseUrl}, Slot{"static", &varsk::kAdvertHostBaseUrl},
        Slot{"im_lookup", &varsk::kImLookupPort}}) {
    if (!ports.contains(slot.key)) continue;
    auto port = portNumber(ports[slot.key]);
    if (!port) return std::string("--sim-ports: bad port for ") + slot.key;
    // The IM lookup's host comes from the service's answers; only its port is a setting.
    bool portOnly = slot.setting == &varsk::kImLookupPort;
    options.settings.emplace_back(slot.setting, portOnly ? std::to_string(*port) : url(*port));
  }
  // maker-sim's static host also serves the pages of the activity, score, memoir, page-view,
  // user-centre and points-mall sites.
  if (ports.contains("static")) {
    // A bad static port has already failed in the loop above, so this holds whenever static is
    // present; these web hosts take host:port without a scheme.
    if (auto port = portNumber(ports["static"])) {
      const std::string host = std::string(kSimHost) + ":" + std::to_string(*port);
      for (const auto* setting :
           {&varsk::kActivityWebHost, &varsk::kScoreWebHost, &varsk::kMemoirWebHost,
            &varsk::kUserCentreWebHost, &varsk::kPointsMallWebHost})
        options.settings.emplace_back(setting, host);
      options.settings.emplace_back(&varsk::kPageViewWebHost, host + kPageViewPath);
    }
  }
  if (ports.contains("login")) {
    auto port = portNumber(ports["login"]);
    if (!port) return std::string("--sim-ports: bad port for login");
    options.settings.emplace_back(&varsk::kLoginHost, kSimHost);
    options.settings.emplace_back(&varsk::kLoginPort, std::to_string(*port));
  }
  // Cleared so that a second --sim-ports replaces the list, while the settings of both stay. An
  // "im" port is only listed here and sets nothing; an invalid one is silently left out.
  options.simPorts.clear();
  for (const char* key : {"service", "static", "login", "im", "im_lookup"})
    if (ports.contains(key))
      if (auto port = portNumber(ports[key])) options.simPorts.emplace_back(key, *port);
  return std::nullopt;
}

}  // namespace

std::string usage() {
  return "Usage: varsk-box [options]\n"
         "Runs the app on the real clock and shows its screen as text after every command.\n"
         "Commands come from the terminal (\"help\" lists them) or from a script.\n\n"
         "Options:\n"
         "  --home DIR          the app's sandbox (default $VARSK_HOME or\n"
         "                      ~/.local/share/varsk-box)\n"
         "  --script FILE       run the commands of FILE, then exit; the exit status is 1\n"
         "                      at the first command that cannot be done\n"
         "  --sim-ports JSON    maker-sim's ready line: point the app at its services\n"
         "  --service URL       the service host (\"http://127.0.0.1:8380\")\n"
         "  --static URL        the static host of the advert script\n"
         "                      (\"http://127.0.0.1:8381\")\n"
         "  --login HOST:PORT   the login host (127.0.0.1:3100)\n"
         "  --im-lookup PORT    the UDP port of the IM server lookup (6605)\n"
         "  --settle SECONDS    the most the app runs after each command to become idle\n"
         "                      (no reply awaited, no transition, animation or toast\n"
         "                      under way) before its screen is shown (default 10)\n"
         "  --verbose           the app's debug lines on standard error (else they go to\n"
         "                      Library/Logs/varsk-box.log in the sandbox)\n"
         "  --fast-clock        with --script: the app's clock jumps over time in which it\n"
         "                      waits only for itself (a toast, a delay, wait); replies\n"
         "                      and peers still take real time\n"
         "  --help              this text\n"
         "Settings not given here come from the sandbox's settings.json and VARSK_*\n"
         "variables.\n";
}

Result parseOptions(int argc, char** argv) {
  ConsoleOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (arg == "--fast-clock") {
      options.fastClock = true;
      continue;
    }
    if (arg == "--im-peer") {
      options.imPeer = true;
      continue;
    }
    // A bare word, or a single-dash option other than -h, stops the parse.
    if (!platform::startsWith(arg, "--")) return Result::fail("unexpected argument " + arg);
    std::string name = arg, value;
    auto eq = arg.find('=');
    if (eq != std::string::npos) name = arg.substr(0, eq);
    if (std::find(std::begin(kValueOptions), std::end(kValueOptions), name) ==
        std::end(kValueOptions))
      return Result::fail("unknown option " + name);
    // "--home=" gives an empty value, not the next argument; a value taken from the next argument
    // may itself start with "--".
    if (eq != std::string::npos)
      value = arg.substr(eq + 1);
    else if (i + 1 < argc)
      value = argv[++i];
    else
      return Result::fail(arg + " needs a value");

    // Kept as name and value even when written "--service=URL", and before the value is checked: a
    // bad value fails the whole parse anyway.
    if (name != "--home" && name != "--script" && name != "--settle") {
      options.serviceArguments.push_back(name);
      options.serviceArguments.push_back(value);
    }
    if (name == "--home") {
      options.home = value;
    } else if (name == "--script") {
      options.script = value;
    } else if (name == "--settle") {
      auto seconds = secondsArgument(value);
      if (!seconds) return Result::fail("--settle: " + seconds.error);
      options.settleSeconds = *seconds;
    } else if (name == "--service" || name == "--static") {
      if (!isHttpUrl(value)) return Result::fail(name + " needs an http:// address");
      options.settings.emplace_back(
          name == "--service" ? &varsk::kServiceBaseUrl : &varsk::kAdvertHostBaseUrl,
          withoutTrailingSlash(value));
    } else if (name == "--login") {
      auto colon = value.rfind(':');
      auto port =
          colon == std::string::npos ? std::nullopt : platform::parseJson(value.substr(colon + 1));
      if (!port || !portNumber(*port) || colon == 0) return Result::fail("--login needs HOST:PORT");
      options.settings.emplace_back(&varsk::kLoginHost, value.substr(0, colon));
      options.settings.emplace_back(&varsk::kLoginPort, std::to_string(*portNumber(*port)));
    } else if (name == "--im-lookup") {
      auto port = platform::parseJson(value);
      if (!port || !portNumber(*port)) return Result::fail("--im-lookup needs a port");
      options.settings.emplace_back(&varsk::kImLookupPort, std::to_string(*portNumber(*port)));
    } else {
      if (auto error = simPortSettings(value, options)) return Result::fail(*error);
    }
  }
  // At a terminal the app would stand still while the player types.
  if (options.fastClock && !options.script && !options.help)
    return Result::fail("--fast-clock runs only a --script");
  return Result::ok(std::move(options));
}

// Each pair is set in the order parseOptions added it, so for a setting given twice the later call
// comes last.
void applySettings(const ConsoleOptions& options) {
  auto& config = varsk::Config::shared();
  for (const auto& [setting, value] : options.settings) config.set(*setting, value);
}

}  // namespace console
