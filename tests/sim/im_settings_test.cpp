// maker-sim reads the same IM settings as the app: one of the wrong shape keeps every service
// from starting.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern char** environ;

namespace {

struct Outcome {
  std::optional<int> status;  // nothing when it was still running at the deadline
  std::string out;
  std::string err;
};

// Runs maker-sim on free ports with `extraEnv` added to the environment, for at most
// `seconds`, and collects what it writes.
Outcome runMakerSim(const std::vector<std::string>& extraEnv, double seconds = 10) {
  std::vector<std::string> args = {VARSK_MAKER_SIM,
                                   "--service-port",
                                   "0",
                                   "--static-port",
                                   "0",
                                   "--login-port",
                                   "0",
                                   "--im-port",
                                   "0",
                                   "--im-lookup-port",
                                   "0"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env(extraEnv);
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  for (int fd : {out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, VARSK_MAKER_SIM, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);

  Outcome outcome;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&outcome.out, &outcome.err};
  int open = spawned == 0 ? 2 : 0;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0 || poll(fds, 2, static_cast<int>(left)) <= 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char chunk[4096];
      ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n > 0) {
        texts[i]->append(chunk, static_cast<std::size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  close(out[0]);
  close(err[0]);
  if (spawned != 0) return outcome;
  int status = 0;
  if (open > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return outcome;
  }
  waitpid(pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(ImSettingsTest, MakerSimRefusesAChecksumAddendOfAnotherShape) {
  auto outcome = runMakerSim({"VARSK_IM_CHECKSUM_ADDEND=zq9"});
  ASSERT_TRUE(outcome.status) << "maker-sim started: " << outcome.out;
  EXPECT_EQ(*outcome.status, 1);
  EXPECT_EQ(outcome.out, "");  // no ready line: no service listens
  EXPECT_NE(outcome.err.find("maker-sim: setting im_checksum_addend"), std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("VARSK_IM_CHECKSUM_ADDEND"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("exactly seven single-byte characters"), std::string::npos)
      << outcome.err;
  EXPECT_EQ(outcome.err.find("zq9"), std::string::npos) << "the secret was printed";
}

}  // namespace
