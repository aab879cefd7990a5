#pragma once

#include <ostream>
#include <string>

namespace platform {

// What a player action came to: done, or why it could not be done ("no view with the text
// 登录 on screen"). Actions never throw for things that are not on screen.
struct ActionResult {
  std::string error;
  // Where the finger landed, in the player's words, when that is not plainly the thing named:
  // the tile a caption labels, the button inside a row. Empty otherwise.
  std::string reached;

  static ActionResult done() { return {}; }
  static ActionResult fail(std::string why) {
    ActionResult result;
    result.error = std::move(why);
    return result;
  }
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

inline std::ostream& operator<<(std::ostream& out, const ActionResult& r) {
  return out << (r.ok() ? std::string("done") : "failed: " + r.error);
}

}  // namespace platform
