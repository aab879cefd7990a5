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
  static ImPeer& shared();

  platform::ActionResult login(const std::string& account, const std::string& password);
  // Searches the nickname and asks the first player found.
  platform::ActionResult ask(const std::string& nickname);
  // Agrees to (or refuses) the newest unanswered request.
  platform::ActionResult answer(bool agree);
  // Writes to the app's IM account.
  platform::ActionResult say(const std::string& text);
  platform::ActionResult logout();
  // What the peer heard since the last call, one line each.
  std::vector<std::string> takeHeard();

  void statusForIM(int code, const std::optional<varsk::Bytes>& data,
                   const std::optional<std::string>& otherStr) override;

 private:
  std::shared_ptr<varsk::IMDravTool> client_;
  std::string id_;
  bool askPending_ = false;
  std::vector<std::string> heard_;
};

// Logs the saved account in to IM (the IM login the app has no screen for), then opens the
// messages screen on the navigation stack in front, which starts the IM client.
platform::ActionResult openImHome();

}  // namespace console
