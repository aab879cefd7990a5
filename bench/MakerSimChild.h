#pragma once

// maker-sim run as a child process on free ports, for the benchmarks that load it the way many
// phones would: its ports from the ready line, and what it holds in memory.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace bench {

class MakerSimChild {
 public:
  // The program built beside the benchmarks, or the one VARSK_MAKER_SIM_BIN names (to measure
  // another build against the same load).
  static std::string program() {
    if (const char* other = std::getenv("VARSK_MAKER_SIM_BIN"); other && *other) return other;
    return VARSK_MAKER_SIM;
  }

  // `extra` goes on its command line too (--data DIR: another copy of its data).
  explicit MakerSimChild(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {program(), "--service-port",   "0", "--static-port",
                                     "0",       "--login-port",     "0", "--im-port",
                                     "0",       "--im-lookup-port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    if (posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    if (pid_ > 0) readReadyLine();
  }
  ~MakerSimChild() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  MakerSimChild(const MakerSimChild&) = delete;
  MakerSimChild& operator=(const MakerSimChild&) = delete;

  bool ready() const { return servicePort_ != 0; }
  // Its ready line, the ports of every service, as the device console's --sim-ports takes it.
  const std::string& readyLine() const { return readyLine_; }
  std::string interfaceUrl() const {
    return "http://127.0.0.1:" + std::to_string(servicePort_) + "/APPMobileZRInterface/";
  }
  // The port of a service by its key in the ready line ("service", "login", ...); 0 if none.
  std::uint16_t port(const std::string& key) const {
    auto ready = nlohmann::json::parse(readyLine_, nullptr, false);
    return ready.is_object() && ready.contains(key) ? ready[key].get<std::uint16_t>() : 0;
  }

  // The child's resident memory in MiB: now (VmRSS) or its peak so far (VmHWM); nothing when it
  // cannot be read.
  std::optional<double> residentMiB(const std::string& field = "VmRSS") const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind(field + ":", 0) == 0)
        return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    return std::nullopt;
  }

 private:
  void readReadyLine() {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char chunk[512];
      auto n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return;
      line.append(chunk, static_cast<std::size_t>(n));
    }
    readyLine_ = line.substr(0, line.find('\n'));
    servicePort_ = port("service");
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::uint16_t servicePort_ = 0;
  std::string readyLine_;
};

// A blocking TCP connection to 127.0.0.1:`port`; -1 when it cannot be made.
inline int connectLoopback(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace bench
