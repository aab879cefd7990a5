// maker-sim: the simulated maker services on 127.0.0.1, for the device console and by hand.
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <asio/signal_set.hpp>
#include <nlohmann/json.hpp>

#include "platform/foundation/RunLoop.h"
#include "shared/Config.h"
#include "sim/Service.h"
#include "sim/StaticHost.h"
#include "sim/Tickets.h"
#include "sim/im/ImLookup.h"
#include "sim/im/ImServer.h"
#include "sim/login/LoginHost.h"
#include "sim/service/PcClientPage.h"
#include "sim/service/ServiceHost.h"

namespace {

constexpr int kOwnMappingBytes = 1024 * 1024;

// Where the app finds the IM lookup: on this machine, beside the other services.
constexpr const char* kImLookupHost = "127.0.0.1";

// A service that starts through a factory returning its running object (the login host, the IM
// server and lookup), seen through the common interface.
template <typename Host>
class StartedService final : public sim::Service {
 public:
  using Starter = std::function<std::unique_ptr<Host>(std::uint16_t, const std::filesystem::path&)>;
  explicit StartedService(Starter starter) : starter_(std::move(starter)) {}

  bool start(std::uint16_t port, const std::filesystem::path& dataDir,
             std::string* error) override {
    host_ = starter_(port, dataDir);
    if (!host_ && error)
      *error = "cannot listen on 127.0.0.1:" + std::to_string(port) + " with the data of " +
               dataDir.string() + " (the log says why)";
    return host_ != nullptr;
  }
  void stop() override {
    if (host_) host_->stop();
  }
  std::uint16_t port() const override { return host_ ? host_->port() : 0; }

 private:
  Starter starter_;
  std::unique_ptr<Host> host_;
};

// Ports bound so far, by service key: a service that hands out another's address (the IM
// lookup) finds it here, so the table lists it after that one.
using BoundPorts = std::map<std::string, std::uint16_t>;
using Factory = std::function<std::unique_ptr<sim::Service>(const BoundPorts&)>;

struct Slot {
  const char* key;  // in the ready line
  const char* flag;
  std::uint16_t defaultPort;
  const char* description;
  Factory make;  // empty while the service is not part of the build
};

// The service host once made: the static host serves the PC client's pages over its state.
struct Made {
  sim::ServiceHost* service = nullptr;
  sim::StaticHost* statics = nullptr;
};

std::vector<Slot> slots(Made& made) {
  return {
      {"service", "--service-port", 8380, "the service interface, HTTP \"/APPMobileZRInterface/\"",
       [&made](const BoundPorts&) {
         auto host = std::make_unique<sim::ServiceHost>(sim::ServiceHost::Options{
             .loginTickets = &sim::Tickets::shared(), .imLookupHost = kImLookupHost});
         made.service = host.get();
         return host;
       }},
      {"static", "--static-port", 8381,
       "the static host, HTTP files under DATA/static and the PC client's pages \"/pc/...\"",
       [&made](const BoundPorts&) {
         auto host = std::make_unique<sim::StaticHost>();
         made.statics = host.get();
         if (made.service) sim::PcClientPage::mount(host->server(), made.service->service());
         return host;
       }},
      // The login host issues its tickets into the process's shared registry, which the service
      // interface and the IM server check sessions against.
      // A password changed through the service holds at the next login.
      {"login", "--login-port", 3100, "the login host, TCP",
       [&made](const BoundPorts&) {
         return std::make_unique<StartedService<sim::LoginHost>>(
             [&made](std::uint16_t port, const std::filesystem::path& data) {
               auto host = sim::LoginHost::start(port, data, sim::Tickets::shared());
               if (host && made.service)
                 sim::LoginAccounts::serve(host->loginAccounts(), made.service->service());
               // A password retrieved on the user centre's site holds at the next login.
               if (host && made.statics)
                 made.statics->retrievePassword().setPasswordStore(
                     [accounts = host->loginAccounts()](const sim::SimAccount& account,
                                                        const std::string& password) {
                       return accounts->changePassword(std::to_string(account.userId), password);
                     });
               return host;
             });
       }},
      {"im", "--im-port", 0, "the IM server, TCP",
       [](const BoundPorts&) {
         return std::make_unique<StartedService<sim::ImServer>>(
             [](std::uint16_t port, const std::filesystem::path& data) {
               return sim::ImServer::start(port, data, sim::Tickets::shared());
             });
       }},
      {"im_lookup", "--im-lookup-port", 6605, "the IM server lookup, UDP",
       [](const BoundPorts& bound) {
         std::uint16_t imPort = bound.count("im") ? bound.at("im") : 0;
         return std::make_unique<StartedService<sim::ImLookup>>(
             [imPort](std::uint16_t port, const std::filesystem::path&) {
               return sim::ImLookup::start(port, imPort, kImLookupHost);
             });
       }},
  };
}

void printHelp(const std::vector<Slot>& table) {
  std::printf(
      "Usage: maker-sim [options]\n"
      "Runs the simulated maker services on 127.0.0.1 until SIGTERM, or SIGINT unless it was\n"
      "ignored when they started. Once all of them listen it prints one JSON line with the\n"
      "port of each, e.g.\n"
      "{\"service\":8380,\"static\":8381,\"login\":3100}.\n\n"
      "Options (a port of 0 lets the system choose):\n");
  for (const auto& slot : table) {
    std::string option = std::string(slot.flag) + " PORT";
    std::printf("  %-22s %s (default %u)%s\n", option.c_str(), slot.description,
                static_cast<unsigned>(slot.defaultPort), slot.make ? "" : " [not in this build]");
  }
  std::printf("  %-22s the services' data folder (default %s)\n", "--data DIR", VARSK_SIM_DATA_DIR);
  std::printf("  %-22s this text\n", "--help");
}

bool parsePort(const std::string& text, std::uint16_t& port) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  if (text.size() > 5) return false;
  unsigned long value = std::stoul(text);
  if (value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "maker-sim: %s (see --help)\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Request bodies of a MiB or more get memory of their own, given back to the system as soon as
  // they go; by default the allocator raises this bound to the biggest block freed so far, and
  // each thread's arena would keep the biggest bodies it ever read.
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
  Made made;
  auto table = slots(made);
  std::map<std::string, std::uint16_t> ports;
  for (const auto& slot : table) ports[slot.flag] = slot.defaultPort;
  std::filesystem::path dataDir = VARSK_SIM_DATA_DIR;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      printHelp(table);
      return 0;
    }
    std::string name = arg, value;
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return usageError(arg + " needs a value");
    }
    if (name == "--data") {
      dataDir = value;
    } else if (auto it = ports.find(name); it != ports.end()) {
      if (!parsePort(value, it->second)) return usageError("bad port for " + name + ": " + value);
    } else {
      return usageError("unknown option " + name);
    }
  }

  // The services share the app's settings; one of the wrong shape stops them all before any
  // starts.
  try {
    varsk::Config::shared();
  } catch (const varsk::InvalidSetting& e) {
    std::fprintf(stderr, "maker-sim: %s\n", e.what());
    return 1;
  }

  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::unique_ptr<sim::Service>> running;
  BoundPorts bound;
  nlohmann::ordered_json ready = nlohmann::ordered_json::object();
  for (const auto& slot : table) {
    if (!slot.make) continue;
    auto service = slot.make(bound);
    std::string error;
    if (!service->start(ports[slot.flag], dataDir, &error)) {
      std::fprintf(stderr, "maker-sim: %s: %s\n", slot.key, error.c_str());
      for (auto it = running.rbegin(); it != running.rend(); ++it) (*it)->stop();
      return 1;
    }
    bound[slot.key] = service->port();
    ready[slot.key] = service->port();
    running.push_back(std::move(service));
  }

  auto& loop = platform::RunLoop::main();
  // A SIGINT ignored by whoever started the services stays ignored: in the demo the terminal's
  // Ctrl-C belongs to the device console in front of them.
  struct sigaction inherited {};
  const bool interruptIgnored =
      ::sigaction(SIGINT, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN;
  asio::signal_set signals(loop.io(), SIGTERM);
  if (!interruptIgnored) signals.add(SIGINT);
  signals.async_wait([&loop](const std::error_code&, int) { loop.stop(); });
  std::cout << ready.dump() << std::endl;
  loop.run();

  for (auto it = running.rbegin(); it != running.rend(); ++it) (*it)->stop();
  return 0;
}
