#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "im/IMDravTool.h"
#include "im/IMStatusDelegate.h"
#include "platform/testing/ActionResult.h"

namespace console {

// A second IM player beside the app, on an IM client of its own in the console, so that one
// person at the console can be both sides of a friendship and a chat: it logs in through the
// login host, asks for friendship by nickname, agrees to requests and writes to the app's IM
// account. What it hears is kept for `peer` to show.
class ImPeer : public varsk::IMStatusDelegate, public std::enable_shared_from_this<ImPeer> {
 public:
  // How long the peer waits for the IM server's answer to what it asked.
  static constexpr double kAnswerSeconds = 10;

  static ImPeer& shared();

  // Each says in `said` what came of it, in a line for the player.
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
  std::vector<std::string> takeHeard();

  void statusForIM(int code, const std::optional<varsk::Bytes>& data,
                   const std::optional<std::string>& otherStr) override;

 private:
  enum class Step { None, LoggingIn, LoggedIn, Refused, Searching, Asked, NotFound, AskFailed };
  // Runs the app until the step leaves `waiting`, for kAnswerSeconds at most.
  bool waitWhile(Step waiting);

  std::shared_ptr<varsk::IMDravTool> client_;
  std::string id_;
  std::string account_;
  Step step_ = Step::None;
  std::string found_;
  std::vector<std::string> heard_;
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
