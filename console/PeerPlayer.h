#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "im/IMDravTool.h"
#include "im/IMStatusDelegate.h"
#include "platform/foundation/JsonFwd.h"
#include "platform/testing/ActionResult.h"

namespace console {

// The second IM player of the device console, in a process of its own: its own sandbox, user
// defaults and IM store, as on a second phone. It logs in through the login host, asks for
// friendship by nickname, answers requests and writes to the app's IM account; what it hears
// is kept until asked for. The console talks to it with one JSON object a line (ImPeer).
class PeerPlayer : public varsk::IMStatusDelegate, public std::enable_shared_from_this<PeerPlayer> {
 public:
  // How long the peer waits for the IM server's answer to what it asked.
  static constexpr double kAnswerSeconds = 10;

  // Answers the requests read from `in` on `out` until `in` ends; then logs out.
  static int serve(int in, int out);
  // Writes one request or answer to the descriptor, a JSON object on a line of its own; false
  // once the other side has closed it.
  static bool send(int fd, const platform::Json& message);

  // One request ({"do": "login", ...}) and its answer ({"ok": true, "said": ...}).
  platform::Json handle(const platform::Json& request);

  void statusForIM(int code, const std::optional<varsk::Bytes>& data,
                   const std::optional<std::string>& otherStr) override;

 private:
  enum class Step { None, LoggingIn, LoggedIn, Refused, Searching, Asked, NotFound, AskFailed };

  // Each says in `said` what came of it, in a line for the player; `to` gets the IM id a frame
  // went to.
  platform::ActionResult login(const std::string& account, const std::string& password,
                               const std::string& lookupHost, std::string& said);
  platform::ActionResult ask(const std::string& nickname, std::string& said, std::string& to);
  platform::ActionResult answer(bool agree, std::string& said, std::string& to);
  platform::ActionResult say(const std::string& text, const std::string& to, std::string& said);
  platform::ActionResult logout(std::string& said);
  // Runs the loop until the step leaves `waiting`, for kAnswerSeconds at most.
  bool waitWhile(Step waiting);
  // Runs the loop until what the peer wrote has gone out, so that it is on its way when the
  // console hears of it.
  static void flushWrites();

  std::shared_ptr<varsk::IMDravTool> client_;
  std::string id_;
  std::string account_;
  Step step_ = Step::None;
  std::string found_;
  std::string foundId_;
  std::vector<std::string> heard_;
};

}  // namespace console
