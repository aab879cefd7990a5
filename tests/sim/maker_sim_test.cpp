#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "sim/service/ServiceInterface.h"

extern char** environ;

namespace {

// maker-sim run as a child with its standard output on a pipe.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    args.insert(args.begin(), VARSK_MAKER_SIM);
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
    if (posix_spawn(&pid_, VARSK_MAKER_SIM, &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // One line of output, or nothing once `seconds` pass.
  std::optional<std::string> readLine(double seconds = 10) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        auto line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char chunk[4096];
      auto n = read(out_, chunk, sizeof chunk);
      if (n <= 0) {
        if (buffer_.empty()) return std::nullopt;
        return std::exchange(buffer_, std::string());
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The exit status, or nothing if it still runs after `seconds`.
  std::optional<int> waitForExit(double seconds = 10) {
    // The child's process descriptor turns readable when it ends.
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (process < 0) return std::nullopt;
    pollfd p{process, POLLIN, 0};
    poll(&p, 1, static_cast<int>(seconds * 1000));
    close(process);
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  pid_t pid() const { return pid_; }
  // Everything up to the end of the output.
  std::string rest() {
    std::string text;
    while (auto line = readLine(5)) text += *line + "\n";
    return text;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

bool acceptsConnections(std::uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

TEST(MakerSimTest, PrintsTheBoundPortsOnceReadyAndStopsOnSigterm) {
  Child child({"--service-port", "0", "--static-port=0", "--login-port", "0", "--im-lookup-port",
               "0", "--im-port", "0"});
  ASSERT_GT(child.pid(), 0);
  auto line = child.readLine();
  ASSERT_TRUE(line);
  auto ready = nlohmann::json::parse(*line, nullptr, false);
  ASSERT_TRUE(ready.is_object()) << *line;
  for (const char* key : {"service", "static", "login"}) ASSERT_TRUE(ready.contains(key)) << *line;
  for (const auto& [key, port] : ready.items()) {
    EXPECT_TRUE(key == "service" || key == "static" || key == "login" || key == "im_lookup" ||
                key == "im")
        << key;
    EXPECT_TRUE(port.is_number_integer() && port.get<int>() > 0) << key;
  }

  httplib::Client client("127.0.0.1", ready["static"].get<int>());
  auto index = client.Get("/");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->status, 200);
  // The PC client's login page, over the service's state.
  auto pc = client.Get("/pc/login/state");
  ASSERT_TRUE(pc);
  EXPECT_EQ(nlohmann::json::parse(pc->body, nullptr, false).value("state", ""), "waiting")
      << pc->body;

  // The service interface answers, and refuses a ticket the login host never issued.
  httplib::Client service("127.0.0.1", ready["service"].get<int>());
  auto refused =
      service.Post(sim::ServiceInterface::kPath, httplib::Params{{"command", "GetUserLoginInfo"},
                                                                 {"id", "10001"},
                                                                 {"ST", std::string(684, 'A')},
                                                                 {"srv_id", "30010"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(nlohmann::json::parse(refused->body, nullptr, false).value("code", -1), 1100)
      << refused->body;
  auto page = service.Get("/app/faq.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);

  EXPECT_TRUE(acceptsConnections(ready["login"].get<std::uint16_t>()));

  kill(child.pid(), SIGTERM);
  EXPECT_EQ(child.waitForExit(), 0);
}

TEST(MakerSimTest, HelpListsEveryServiceWithItsDefault) {
  Child child({"--help"});
  auto text = child.rest();
  EXPECT_EQ(child.waitForExit(), 0);
  for (const char* expected : {"--service-port PORT", "(default 8380)", "--static-port PORT",
                               "--login-port PORT", "(default 3100)", "--im-lookup-port PORT",
                               "(default 6605)", "--im-port PORT", "--data DIR"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
}

TEST(MakerSimTest, RefusesUnknownOptionsAndBadPorts) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--bogus", "1"},
                                        {"--static-port", "70000"},
                                        {"--login-port", "-1"},
                                        {"--im-port"}}) {
    Child child(args);
    EXPECT_EQ(child.waitForExit(), 2) << args[0];
  }
}

}  // namespace
