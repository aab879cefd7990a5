#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JsonFwd.h"
#include "platform/testing/ActionResult.h"

namespace console {

class LineReader;

// The console's second IM player: a PeerPlayer in a process of its own (varsk-box --im-peer),
// with a sandbox and an IM store apart from the phone's, started at the first peer command and
// ended with the console. One person at the console can so be both sides of a friendship and a
// chat. Each call says in `said` what came of it, in a line for the player.
class ImPeer {
 public:
  // How long a frame the peer sent to the app may take to reach the app's IM link.
  static constexpr double kOnItsWaySeconds = 2;

  static ImPeer& shared();
  // The program that runs the peer and the options that point it at the app's services; until
  // it is set, peer commands say there is no peer.
  static void setProgram(std::filesystem::path program, std::vector<std::string> options);

  ~ImPeer();

  platform::ActionResult login(const std::string& account, const std::string& password,
                               std::string& said);
  // Searches the nickname and asks the first player found.
  platform::ActionResult ask(const std::string& nickname, std::string& said);
  // Agrees to (or refuses) the newest unanswered request.
  platform::ActionResult answer(bool agree, std::string& said);
  // Writes to the app's IM account.
  platform::ActionResult say(const std::string& text, std::string& said);
  platform::ActionResult logout(std::string& said);
  // What the peer heard since the last call, one line each ("铁壁守卫 asks to be friends").
  platform::ActionResult heard(std::vector<std::string>& lines);

  // The peer sent the app a frame: it is on its way until a socket of the app has read since
  // `readsBefore` (TcpSocket::readsDone() before the peer was asked), for kOnItsWaySeconds at
  // most.
  void sentToApp(std::uint64_t readsBefore);
  bool frameOnItsWay();
  // Ends the peer's process and removes its sandbox.
  void end();

 private:
  ImPeer() = default;
  bool start(std::string& error);
  // Sends the request and runs the app until the peer answers.
  platform::ActionResult request(platform::Json asked, std::string& said);
  platform::ActionResult request(platform::Json asked, platform::Json& answer);

  pid_t pid_ = -1;
  int toPeer_ = -1;
  std::unique_ptr<LineReader> answers_;
  std::filesystem::path home_;
  struct OnItsWay {
    std::uint64_t readsBefore;
    std::chrono::steady_clock::time_point until;
  };
  std::optional<OnItsWay> onItsWay_;
};

// Logs the saved account in to IM (the IM login the app has no screen for), then opens the
// messages screen on the navigation stack in front, which starts the IM client.
platform::ActionResult openImHome();
// Whether the messages screen openImHome opened is the page on top.
bool imHomeOnTop();
// Leaves the messages screen openImHome opened, and the pages opened from it, back to the page
// the player was on.
platform::ActionResult closeImHome();

}  // namespace console
