/*
 * Runs a second IM player as a child process of the configured program with --im-peer and a
 * temporary sandbox of its own, and talks to it in JSON lines. A request is written to the child's
 * stdin, and its answer is read from the child's stdout through a LineReader while the main run
 * loop keeps the app working. The first request starts the child, and end() closes its input,
 * waits for it or kills it, and removes the sandbox. When the peer sends something to the app's IM
 * account, a deadline is kept; frameOnItsWay reports a frame underway until the app's socket reads
 * again or that deadline passes. openImHome and closeImHome push and pop the messages screen,
 * remembering it and its opener through weak pointers.
 */
#include "console/ImPeer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "app/kit/Navigation.h"
#include "app/login/SSOLoginTool.h"
#include "app/login/SessionRecords.h"
#include "console/ConsoleOptions.h"
#include "console/LineReader.h"
#include "console/PeerPlayer.h"
#include "console/Signals.h"
#include "im/messages/HomeVC_third.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/TcpSocket.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/NavigationController.h"

// The console's own environment, copied into the child's.
extern char** environ;

namespace console {

namespace {

using platform::ActionResult;

// The app's IM id from the IM session record; empty when no IM session was saved.
std::string appImId() {
  return platform::jsonText(
      platform::UserDefaults::standard().dictionary(varsk::SessionRecords::kImSession), "id");
}

// Set through setProgram; an empty path means start refuses with "no peer player".
struct PeerProgram {
  std::filesystem::path path;
  std::vector<std::string> options;
};
PeerProgram& peerProgram() {
  static PeerProgram program;
  return program;
}

// The peer's own waits, and a moment for its answer to come back.
constexpr double kRequestSeconds = PeerPlayer::kAnswerSeconds + 5;
// How long the peer has to log out and end once the console closes its input.
constexpr auto kEndWait = std::chrono::seconds(3);

// The messages screen "im" opened, and the page the player was on then.
std::weak_ptr<platform::ViewController>& imHome() {
  // Held weakly, so a screen that has already been popped is not kept alive.
  static std::weak_ptr<platform::ViewController> page;
  return page;
}
std::weak_ptr<platform::ViewController>& imOpener() {
  static std::weak_ptr<platform::ViewController> page;
  return page;
}

}  // namespace

// Logs in to IM with the app's saved credentials, then pushes a new messages screen onto the front
// navigation stack and remembers both it and the page in front.
ActionResult openImHome() {
  auto saved = varsk::SessionRecords::credentials(varsk::SessionRecords::kAppCredentials);
  if (!saved) return ActionResult::fail("no saved account: log in first");
  const int code = varsk::SSOLoginTool::sharedInstance().loginWithAccount(saved->account,
                                                                          saved->type, saved->pwd);
  if (code != 0) return ActionResult::fail("the IM login failed (" + std::to_string(code) + ")");
  auto* front = platform::frontPage();
  if (!front) return ActionResult::fail("no navigation stack is in front");
  auto home = platform::make<varsk::HomeVC_third>();
  imHome() = home;
  imOpener() = front->shared_from_this();
  varsk::pushPage(*front, home);
  return ActionResult::done();
}

// True only when the messages screen still exists and is the top of its navigation stack.
bool imHomeOnTop() {
  auto home = imHome().lock();
  auto* navigation = home ? home->navigationController() : nullptr;
  return navigation && navigation->topViewController() == home;
}

ActionResult closeImHome() {
  auto home = imHome().lock();
  auto* navigation = home ? home->navigationController() : nullptr;
  if (!navigation) return ActionResult::fail("the messages screen im opened is not open");
  // Back to the page the player was on, or to the one under the messages screen.
  const auto& stack = navigation->viewControllers();
  auto at = std::find(stack.begin(), stack.end(), home);
  auto opener = imOpener().lock();
  // The remembered opener is used only if it is still in the stack below the messages screen;
  // otherwise the page directly beneath is used.
  if (!opener || std::find(stack.begin(), at, opener) == at) {
    if (at == stack.begin()) return ActionResult::fail("nothing is under the messages screen");
    opener = *(at - 1);
  }
  navigation->popToViewController(opener.get(), true);
  imHome().reset();
  return ActionResult::done();
}

ImPeer& ImPeer::shared() {
  static ImPeer peer;
  return peer;
}

void ImPeer::setProgram(std::filesystem::path program, std::vector<std::string> options) {
  peerProgram() = {std::move(program), std::move(options)};
}

ImPeer::~ImPeer() { end(); }

bool ImPeer::start(std::string& error) {
  // A running child is reused; only its absence starts a new one.
  if (pid_ > 0) return true;
  const auto& program = peerProgram();
  if (program.path.empty()) {
    error = "this console has no peer player";
    return false;
  }
  // mkdtemp replaces the X's in place, which is why the string's own buffer is passed.
  std::string folder = (std::filesystem::temp_directory_path() / "varsk-box-peer-XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    error = "no folder for the peer's sandbox: " + std::string(std::strerror(errno));
    return false;
  }
  home_ = folder;
  int input[2], output[2];
  // O_CLOEXEC keeps the pipe ends out of the child, except the two that are duplicated onto its
  // stdin and stdout.
  if (::pipe2(input, O_CLOEXEC) != 0) {
    error = "no pipe to the peer: " + std::string(std::strerror(errno));
    return false;
  }
  if (::pipe2(output, O_CLOEXEC) != 0) {
    error = "no pipe from the peer: " + std::string(std::strerror(errno));
    ::close(input[0]);
    ::close(input[1]);
    return false;
  }
  std::vector<std::string> args = {program.path.string(), "--im-peer", "--home", home_.string()};
  args.insert(args.end(), program.options.begin(), program.options.end());
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The peer reads the settings file the app reads.
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  const auto settingsFile = platform::Sandbox::home() / "settings.json";
  // A VARSK_SETTINGS already set is passed on as is; otherwise it is added only when the sandbox's
  // settings file exists.
  if (!std::getenv("VARSK_SETTINGS") && std::filesystem::exists(settingsFile))
    environment.push_back("VARSK_SETTINGS=" + settingsFile.string());
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  // A process group of its own: the terminal's Ctrl-C is for the console.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group that has its own pid.
  posix_spawnattr_setpgroup(&attributes, 0);
  const int spawned =
      ::posix_spawn(&pid_, args[0].c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(input[0]);
  ::close(output[1]);
  // The child's pipe ends are closed in the parent either way. On failure the parent's ends and
  // the new sandbox go too.
  if (spawned != 0) {
    pid_ = -1;
    ::close(input[1]);
    ::close(output[0]);
    std::filesystem::remove_all(home_);
    error = "the peer player did not start: " + std::string(std::strerror(spawned));
    return false;
  }
  toPeer_ = input[1];
  answers_ = std::make_unique<LineReader>(output[0]);
  ::close(output[0]);
  return true;
}

void ImPeer::end() {
  // With no child there is nothing to end.
  if (pid_ <= 0) return;
  // Without input the peer logs out and ends.
  ::close(toPeer_);
  toPeer_ = -1;
  const auto until = std::chrono::steady_clock::now() + kEndWait;
  int status = 0;
  // Checks every 20 ms for up to kEndWait, then kills the child and waits for it so it is reaped.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // With everything reset, the next request starts a fresh child in a new sandbox.
  pid_ = -1;
  answers_.reset();
  onItsWay_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

// Starts the child if needed, sends the request, and runs the main loop until a line arrives, the
// child's output ends, an end is requested, or kRequestSeconds pass.
ActionResult ImPeer::request(platform::Json asked, platform::Json& answer) {
  std::string error;
  if (!start(error)) return ActionResult::fail(error);
  if (!PeerPlayer::send(toPeer_, asked)) {
    end();
    return ActionResult::fail("the peer player has ended");
  }
  // The app keeps running meanwhile: what the peer does reaches it.
  platform::RunLoop::main().runUntil(
      [this] { return answers_->hasLine() || answers_->atEnd() || endRequested(); },
      kRequestSeconds);
  auto line = answers_->next();
  // Without a line the child is ended whether it exited or only went quiet, so the next request
  // respawns it.
  if (!line) {
    const bool ended = answers_->atEnd();
    end();
    return ActionResult::fail(ended ? "the peer player has ended"
                                    : "the peer player did not answer within " +
                                          std::to_string(static_cast<int>(kRequestSeconds)) + " s");
  }
  auto parsed = platform::parseJson(*line);
  if (!parsed || !parsed->is_object())
    return ActionResult::fail("the peer player answered nonsense");
  answer = std::move(*parsed);
  // An answer whose "ok" is missing or false fails with its "error" text.
  if (!answer.value("ok", false)) return ActionResult::fail(platform::jsonText(answer, "error"));
  return ActionResult::done();
}

ActionResult ImPeer::request(platform::Json asked, std::string& said) {
  // The app may read the peer's frame while the console waits for the peer's answer: what it
  // reads from here on counts.
  const auto readsBefore = platform::TcpSocket::readsDone();
  platform::Json answer;
  auto result = request(std::move(asked), answer);
  if (!result) return result;
  said = platform::jsonText(answer, "said");
  const std::string to = platform::jsonText(answer, "to");
  // Only a message addressed to the app's own IM account starts the wait for its frame.
  if (!to.empty() && to == appImId()) sentToApp(readsBefore);
  return result;
}

void ImPeer::sentToApp(std::uint64_t readsBefore) {
  // The deadline is now plus kOnItsWaySeconds, converted from fractional seconds to the steady
  // clock's duration.
  onItsWay_ =
      OnItsWay{readsBefore, std::chrono::steady_clock::now() +
                                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(kOnItsWaySeconds))};
}

ActionResult ImPeer::login(const std::string& account, const std::string& password,
                           std::string& said) {
  // A second phone learns the IM lookup's host from the service at its login, as the app did.
  std::string lookupHost =
      platform::UserDefaults::standard().string(varsk::SessionRecords::kImIP).value_or(kSimHost);
  return request(
      {{"do", "login"}, {"account", account}, {"password", password}, {"lookupHost", lookupHost}},
      said);
}

ActionResult ImPeer::ask(const std::string& nickname, std::string& said) {
  return request({{"do", "ask"}, {"nickname", nickname}}, said);
}

ActionResult ImPeer::answer(bool agree, std::string& said) {
  return request({{"do", "answer"}, {"agree", agree}}, said);
}

ActionResult ImPeer::say(const std::string& text, std::string& said) {
  const std::string to = appImId();
  if (to.empty()) return ActionResult::fail("the app has no IM account: run im first");
  return request({{"do", "say"}, {"text", text}, {"to", to}}, said);
}

ActionResult ImPeer::logout(std::string& said) {
  // logout never starts a child just to log it out.
  if (pid_ <= 0) return ActionResult::fail("the peer is not logged in");
  return request({{"do", "logout"}}, said);
}

ActionResult ImPeer::heard(std::vector<std::string>& lines) {
  // With no child running, nothing was heard and the call succeeds.
  if (pid_ <= 0) return ActionResult::done();
  platform::Json answer;
  auto result = request({{"do", "heard"}}, answer);
  if (!result) return result;
  if (answer.contains("heard") && answer["heard"].is_array())
    for (const auto& line : answer["heard"])
      if (line.is_string()) lines.push_back(line.get<std::string>());
  return result;
}

bool ImPeer::frameOnItsWay() {
  if (!onItsWay_) return false;
  // The wait ends once the app's socket has read since the send, or at the deadline; either way
  // the record is cleared.
  if (platform::TcpSocket::readsDone() != onItsWay_->readsBefore ||
      std::chrono::steady_clock::now() >= onItsWay_->until) {
    onItsWay_.reset();
    return false;
  }
  return true;
}

}  // namespace console
