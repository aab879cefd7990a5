#include "console/LineEditor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <readline/history.h>
#include <readline/readline.h>

#include <asio/posix/stream_descriptor.hpp>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"

namespace console {

namespace {

constexpr int kHistoryLength = 500;

LineEditor* current = nullptr;
LineEditor::Completer* currentCompleter = nullptr;
std::vector<std::string> matches;

char* nextMatch(const char*, int state) {
  static std::size_t index = 0;
  if (state == 0) index = 0;
  if (index >= matches.size()) return nullptr;
  return ::strdup(matches[index++].c_str());
}

}  // namespace

struct LineEditor::Input {
  explicit Input(int fd) : descriptor(platform::RunLoop::main().io()), fd(fd) {
    int copy = ::dup(fd);
    if (copy < 0) return;
    asio::error_code error;
    descriptor.assign(copy, error);
    if (error) ::close(copy);
  }
  asio::posix::stream_descriptor descriptor;
  int fd;
  bool closed = false;
};

LineEditor::LineEditor(int fd, std::filesystem::path historyFile, Completer completer,
                       Keeper keeper)
    : historyFile_(std::move(historyFile)),
      completer_(std::move(completer)),
      keeper_(std::move(keeper)),
      input_(std::make_shared<Input>(fd)) {
  current = this;
  currentCompleter = &completer_;
  // Readline reads the terminal's characters in the locale's encoding: the app's texts are
  // UTF-8, so the console is too, whatever the environment says.
  std::setlocale(LC_CTYPE, "");
  if (std::string(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
  // The line is drawn on the terminal it is read from.
  rl_instream = ::fdopen(::dup(fd), "r");
  rl_outstream = ::fdopen(::dup(fd), "w");
  // The console handles Ctrl-C itself: it ends a wait, or drops the line.
  rl_catch_signals = 0;
  rl_catch_sigwinch = 1;
  rl_readline_name = "varsk-box";
  rl_variable_bind("enable-bracketed-paste", "off");
  rl_attempted_completion_function = &LineEditor::complete;
  rl_completer_quote_characters = "\"";
  rl_basic_word_break_characters = " \t";
  using_history();
  stifle_history(kHistoryLength);
  read_history(historyFile_.c_str());
  if (!input_->descriptor.is_open()) ended_ = true;
}

LineEditor::~LineEditor() {
  input_->closed = true;
  asio::error_code ignored;
  input_->descriptor.close(ignored);
  if (prompting_) rl_callback_handler_remove();
  // What was typed can name accounts: the history is as private as the rest of the sandbox.
  if (platform::createPrivateFile(historyFile_)) write_history(historyFile_.c_str());
  ::chmod(historyFile_.c_str(), platform::kPrivateFileMode);
  if (rl_instream) std::fclose(rl_instream);
  if (rl_outstream) std::fclose(rl_outstream);
  rl_instream = nullptr;
  rl_outstream = nullptr;
  current = nullptr;
  currentCompleter = nullptr;
}

void LineEditor::prompt(const std::string& text) {
  if (ended_ || prompting_) return;
  prompt_ = text;
  prompting_ = true;
  rl_callback_handler_install(prompt_.c_str(), &LineEditor::onLine);
  if (!waiting_) waitForKeys();
}

std::optional<std::string> LineEditor::next() {
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

void LineEditor::onLine(char* line) {
  LineEditor* self = current;
  if (!self) {
    std::free(line);
    return;
  }
  // No prompt until the line has been handled and its answer printed.
  rl_callback_handler_remove();
  self->prompting_ = false;
  if (!line) {
    self->ended_ = true;
    std::fputs("\n", rl_outstream);
    return;
  }
  std::string text = line;
  std::free(line);
  if (!platform::trim(text).empty() && (!self->keeper_ || self->keeper_(text))) {
    HIST_ENTRY* last =
        history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
    if (!last || text != last->line) add_history(text.c_str());
  }
  self->lines_.push_back(std::move(text));
}

char** LineEditor::complete(const char* text, int start, int) {
  rl_attempted_completion_over = 1;  // never fall back to file names
  if (!currentCompleter) return nullptr;
  matches = (*currentCompleter)(text, start == 0);
  return rl_completion_matches(text, &nextMatch);
}

// Keys are taken only while the prompt shows; what is typed ahead while a command runs waits
// in the terminal for the next prompt.
void LineEditor::waitForKeys() {
  waiting_ = true;
  auto input = input_;
  input->descriptor.async_wait(asio::posix::stream_descriptor::wait_read,
                               [this, input](const asio::error_code& error) {
                                 if (input->closed) return;
                                 waiting_ = false;
                                 if (error) {
                                   ended_ = true;
                                   return;
                                 }
                                 if (prompting_) rl_callback_read_char();
                                 if (prompting_ && !ended_) waitForKeys();
                               });
}

void LineEditor::printAbove(const std::string& text) {
  if (!prompting_) {
    std::fputs(text.c_str(), rl_outstream);
    std::fflush(rl_outstream);
    return;
  }
  char* saved = rl_copy_text(0, rl_end);
  const int point = rl_point;
  rl_save_prompt();
  rl_replace_line("", 0);
  rl_redisplay();
  std::fputs("\r\x1b[K", rl_outstream);
  std::fputs(text.c_str(), rl_outstream);
  std::fflush(rl_outstream);
  rl_restore_prompt();
  rl_replace_line(saved, 0);
  rl_point = point;
  rl_forced_update_display();
  std::free(saved);
}

void LineEditor::cancelLine() {
  if (!prompting_) return;
  rl_replace_line("", 0);
  std::fputs("^C\n", rl_outstream);
  rl_on_new_line();
  rl_redisplay();
}

}  // namespace console
