#pragma once

#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace console {

// A terminal's input with line editing (GNU readline): cursor keys, history kept in a file and
// recalled with the arrows, completion. Keys are read on the main run loop as they come, so
// the app keeps running while the player types, and what the app does meanwhile is printed
// above the line being typed without breaking it. One at a time: readline is process-wide.
class InputWatch;

class LineEditor {
 public:
  // The words that complete `word`, the word under the cursor, after `before`, the line up to it.
  using Completer =
      std::function<std::vector<std::string>(const std::string& before, const std::string& word)>;
  // Where an entered line is kept: nowhere (a line typing a password), in the session's history
  // only (a line that is no command: the arrows recall it to mend it), or in the history file
  // too.
  enum class Kept { Never, ForSession, InFile };
  using Keeper = std::function<Kept(const std::string& line)>;

  LineEditor(int fd, std::filesystem::path historyFile, Completer completer,
             Keeper keeper = nullptr);
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Shows the prompt and takes keys until a line is entered. While the player's line is
  // handled, nothing is shown: the next prompt waits for the next call.
  void prompt(const std::string& text);
  // The line entered, once there is one.
  std::optional<std::string> next();
  bool hasLine() const { return !lines_.empty(); }
  // The input has ended (Ctrl-D on an empty line, or the terminal went away).
  bool atEnd() const { return ended_ && lines_.empty(); }

  // Prints `text` above the line being typed, which stays as it was.
  void printAbove(const std::string& text);
  // Takes the terminal's new size, when it was resized, and draws the line being typed again
  // for it.
  void followResize();
  // Ctrl-C at the prompt: the line is dropped and a fresh prompt shown.
  void cancelLine();
  // The console ends while the prompt shows (SIGTERM, SIGHUP): the terminal moves past the
  // line, so that what the shell says next starts a line of its own.
  void leaveLine();

 private:
  static void onLine(char* line);
  static char** complete(const char* text, int start, int end);
  static int readKey(FILE* stream);
  int nextKey(int fd);
  void waitForKeys();

  std::filesystem::path historyFile_;
  Completer completer_;
  Keeper keeper_;
  std::unique_ptr<InputWatch> input_;
  std::deque<std::string> lines_;
  // The lines of the session's history that stay out of the file.
  std::set<std::string> sessionOnly_;
  bool ended_ = false;
  bool prompting_ = false;
  bool waiting_ = false;
  std::string prompt_;
  // Bytes read but not yet handed to readline; a byte read after a character cut short; the
  // bytes each stand-in in the line being typed stands for.
  std::deque<char> keys_;
  std::optional<unsigned char> heldByte_;
  std::vector<std::string> brokenBytes_;
};

}  // namespace console
