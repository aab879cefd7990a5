#include "console/LineEditor.h"

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <readline/history.h>
#include <readline/readline.h>
#include <unicode/utf8.h>

#include "console/CommandLine.h"
#include "console/InputWatch.h"
#include "console/Signals.h"
#include "console/WholeOutput.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Text.h"

namespace console {

namespace {

constexpr int kHistoryLength = 500;
// What readline gets for bytes that are not UTF-8: one character it draws and edits as any
// other. The entered line gets the bytes back, so that the console says where they were, and
// readline holds no half of a character over into the next line.
constexpr std::string_view kStandIn = "\xEF\xBF\xBD";
// How long the rest of a character that has begun may take to come: a paste, a terminal or an
// input method sends a character's bytes together.
constexpr int kRestOfCharacterMillis = 100;

// One byte of the terminal's, waiting at most `millis` (-1: for as long as it takes).
std::optional<unsigned char> readByte(int fd, int millis) {
  if (millis >= 0) {
    pollfd ready{fd, POLLIN, 0};
    int n;
    do {
      n = ::poll(&ready, 1, millis);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return std::nullopt;
  }
  unsigned char byte = 0;
  ssize_t n;
  do {
    n = ::read(fd, &byte, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) return std::nullopt;
  return byte;
}

// Readline sets the terminal's modes once its output has drained (TCSADRAIN), and tries again
// whenever a signal cuts the wait short: with the output held (Ctrl-S) it would wait for good,
// and no signal could end the console. The modes readline needs are set here at once instead,
// and the ones found are given back at once.
struct TerminalModes {
  termios found{};
  bool set = false;
} terminalModes;

void prepareTerminal(int) {
  const int fd = rl_instream ? ::fileno(rl_instream) : -1;
  termios modes{};
  if (fd < 0 || ::tcgetattr(fd, &modes) != 0) {
    rl_tty_set_echoing(1);
    return;
  }
  if (!terminalModes.set) terminalModes.found = modes;
  rl_tty_set_echoing((modes.c_lflag & ECHO) != 0);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR);
  if ((modes.c_cflag & CSIZE) == CS8) modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | INPCK);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  // Ctrl-V reaches readline as a key.
  modes.c_cc[VLNEXT] = _POSIX_VDISABLE;
  if (::tcsetattr(fd, TCSANOW, &modes) == 0) terminalModes.set = true;
}

void restoreTerminal() {
  if (!terminalModes.set || !rl_instream) return;
  ::tcsetattr(::fileno(rl_instream), TCSANOW, &terminalModes.found);
  terminalModes.set = false;
}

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

LineEditor::LineEditor(int fd, std::filesystem::path historyFile, Completer completer,
                       Keeper keeper)
    : historyFile_(std::move(historyFile)),
      completer_(std::move(completer)),
      keeper_(std::move(keeper)),
      input_(std::make_unique<InputWatch>(fd)) {
  current = this;
  currentCompleter = &completer_;
  // Readline reads the terminal's characters in the locale's encoding: the app's texts are
  // UTF-8, so the console is too, whatever the environment says.
  std::setlocale(LC_CTYPE, "");
  if (std::string(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
  // The line is drawn on the terminal it is read from, whole however slowly the terminal takes
  // it. Keys are read only once they are there, so the terminal stays as blocking as it was.
  rl_instream = ::fdopen(::dup(fd), "r");
  rl_outstream = openWholeOutput(fd);
  rl_getc_function = &LineEditor::readKey;
  rl_prep_term_function = &prepareTerminal;
  rl_deprep_term_function = &restoreTerminal;
  // The console handles Ctrl-C itself: it ends a wait, or drops the line.
  rl_catch_signals = 0;
  // Readline's own handler would hear of a resize only while a key is handled: the console
  // hears of it all the time, and readline takes the size before each key (followResize).
  rl_catch_sigwinch = 0;
  catchResizes(true);
  rl_readline_name = "varsk-box";
  rl_variable_bind("enable-bracketed-paste", "off");
  rl_attempted_completion_function = &LineEditor::complete;
  rl_completer_quote_characters = "\"";
  rl_basic_word_break_characters = " \t";
  // The terminal's own editing keys (erase, kill, word erase) edit the line, as readline's own
  // preparation of the terminal would have bound them.
  if (rl_instream) rl_tty_set_default_bindings(rl_get_keymap());
  using_history();
  stifle_history(kHistoryLength);
  read_history(historyFile_.c_str());
  if (!input_->usable() || !rl_instream || !rl_outstream) ended_ = true;
}

LineEditor::~LineEditor() {
  catchResizes(false);
  input_.reset();
  if (prompting_) rl_callback_handler_remove();
  for (int i = history_length - 1; i >= 0; --i)
    if (HIST_ENTRY* entry = history_get(history_base + i); entry && sessionOnly_.count(entry->line))
      free_history_entry(remove_history(i));
  // What was typed can name accounts: the history is as private as the rest of the sandbox.
  if (platform::createPrivateFile(historyFile_)) write_history(historyFile_.c_str());
  ::chmod(historyFile_.c_str(), platform::kPrivateFileMode);
  if (rl_instream) std::fclose(rl_instream);
  if (rl_outstream) std::fclose(rl_outstream);
  rl_instream = nullptr;
  rl_outstream = nullptr;
  rl_getc_function = rl_getc;
  rl_prep_term_function = rl_prep_terminal;
  rl_deprep_term_function = rl_deprep_terminal;
  current = nullptr;
  currentCompleter = nullptr;
}

void LineEditor::prompt(const std::string& text) {
  if (ended_ || prompting_) return;
  prompt_ = text;
  followResize();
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
  const bool broken = !self->brokenBytes_.empty();
  // Each stand-in in turn gets back the bytes it stood for.
  std::size_t from = 0;
  for (const auto& bytes : std::exchange(self->brokenBytes_, {})) {
    const auto at = text.find(kStandIn, from);
    if (at == std::string::npos) break;
    text.replace(at, kStandIn.size(), bytes);
    from = at + bytes.size();
  }
  const Kept kept = self->keeper_ ? self->keeper_(text) : Kept::InFile;
  if (!broken && !platform::trim(text).empty() && kept != Kept::Never) {
    HIST_ENTRY* last =
        history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
    if (!last || text != last->line) add_history(text.c_str());
    if (kept == Kept::ForSession) self->sessionOnly_.insert(text);
  }
  self->lines_.push_back(std::move(text));
}

int LineEditor::readKey(FILE* stream) {
  return current ? current->nextKey(::fileno(stream)) : rl_getc(stream);
}

// Hands readline the terminal's bytes a byte at a time, whole characters only: bytes that do
// not make a UTF-8 character (a stray byte, a character cut short by the next key) go to it as
// one stand-in character.
int LineEditor::nextKey(int fd) {
  if (keys_.empty()) {
    auto lead = heldByte_ ? std::exchange(heldByte_, std::nullopt) : readByte(fd, -1);
    if (!lead) return EOF;
    if (*lead < 0x80) return *lead;
    std::string character(1, static_cast<char>(*lead));
    bool whole = U8_IS_LEAD(*lead);
    for (int trail = whole ? U8_COUNT_TRAIL_BYTES(*lead) : 0; trail > 0; --trail) {
      auto next = readByte(fd, kRestOfCharacterMillis);
      if (!next || !U8_IS_TRAIL(*next)) {
        heldByte_ = next;
        whole = false;
        break;
      }
      character += static_cast<char>(*next);
    }
    if (whole && notUtf8At(character)) whole = false;
    if (!whole) {
      brokenBytes_.push_back(character);
      character = kStandIn;
    }
    keys_.assign(character.begin(), character.end());
  }
  const auto key = static_cast<unsigned char>(keys_.front());
  keys_.pop_front();
  return key;
}

char** LineEditor::complete(const char* text, int start, int) {
  rl_attempted_completion_over = 1;  // never fall back to file names
  if (!currentCompleter) return nullptr;
  matches = (*currentCompleter)(std::string(rl_line_buffer, static_cast<std::size_t>(start)), text);
  // A folder completed goes on with its files, not with a blank.
  if (matches.size() == 1 && !matches.front().empty() && matches.front().back() == '/')
    rl_completion_suppress_append = 1;
  return rl_completion_matches(text, &nextMatch);
}

// Keys are taken only while the prompt shows; what is typed ahead while a command runs waits
// in the terminal for the next prompt.
void LineEditor::waitForKeys() {
  waiting_ = true;
  input_->wait([this](bool ok) {
    waiting_ = false;
    if (!ok) {
      ended_ = true;
      return;
    }
    // A key typed after a resize is drawn at the new width.
    followResize();
    if (prompting_) rl_callback_read_char();
    // The rest of a character already read is no input the terminal still has.
    while (prompting_ && (!keys_.empty() || heldByte_)) rl_callback_read_char();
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

void LineEditor::followResize() {
  if (!takeResize()) return;
  // While a command runs the size is only taken; the prompt draws with it.
  if (prompting_)
    rl_resize_terminal();
  else
    rl_reset_screen_size();
}

void LineEditor::leaveLine() {
  if (!prompting_) return;
  rl_callback_handler_remove();
  prompting_ = false;
  std::fputs("\n", rl_outstream);
  std::fflush(rl_outstream);
}

void LineEditor::cancelLine() {
  if (!prompting_) return;
  brokenBytes_.clear();
  rl_replace_line("", 0);
  std::fputs("^C\n", rl_outstream);
  rl_on_new_line();
  rl_redisplay();
}

}  // namespace console
