#include "platform/web/PageProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Timer.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageWire.h"

extern char** environ;

namespace platform {

namespace {

constexpr int kChildSocket = 3;
// While an answer is awaited, the app is not idle: a one-shot timer this far off says so to
// whatever waits for the app to settle, and is set again until the answer comes.
constexpr double kBusyStep = 0.25;
// A page process whose socket closed is told of by the launcher a moment later; past this, it
// counts as crashed.
constexpr auto kEndingWait = std::chrono::seconds(1);

std::chrono::steady_clock::duration seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(s));
}

bool isExecutable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// What the page program gets of the app's environment: what its fonts and the sanitizers read.
std::vector<std::string> childEnvironment() {
  static const char* const kKept[] = {
      "HOME",          "LANG",           "LC_ALL",          "LC_CTYPE",
      "XDG_DATA_DIRS", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "ASAN_OPTIONS",
      "LSAN_OPTIONS",  "UBSAN_OPTIONS"};
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool keep = name.rfind("FONTCONFIG", 0) == 0 || name.rfind("PANGO", 0) == 0;
    for (const char* k : kKept) keep = keep || name == k;
    if (keep) env.push_back(entry);
  }
  // Each page's process is new, and a third of a first page's time went to faulting its heap in
  // 4 KB at a time: its heap takes huge pages where the kernel offers them on request.
  env.push_back("GLIBC_TUNABLES=glibc.malloc.hugetlb=1");
  return env;
}

std::string signalName(int signal) {
  const char* name = sigabbrev_np(signal);
  return name ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

// What holds sockets and timers of a loop's io_context, to let go of them while the loop goes.
class LoopBound {
 public:
  virtual ~LoopBound() = default;
  virtual void letGoOfLoop() = 0;
};

// The page launcher of a run loop: the page program started once, which starts the page
// processes. It lives as a service of the loop's io_context, so it ends (its page processes
// with it) when the loop goes.
class PageLauncher : public asio::execution_context::service {
 public:
  static asio::execution_context::id id;
  using Started = std::function<void(int fd, pid_t pid, const std::string& error)>;
  using Ended = std::function<void(int status)>;

  explicit PageLauncher(asio::execution_context& context)
      : asio::execution_context::service(context), io_(static_cast<asio::io_context&>(context)) {}

  static PageLauncher& of(asio::io_context& io) { return asio::use_service<PageLauncher>(io); }

  // A new page process, through `done` on a later turn of the loop.
  void start(Started done) {
    if (!running() && !launch()) {
      const std::string error = error_;
      asio::post(io_, [done, error] { done(-1, 0, error); });
      return;
    }
    waiting_.push_back(std::move(done));
    if (!tell({LauncherMessage::Start, 0, 0})) lost();
  }
  // How the process ended, once the launcher has reaped it.
  void watch(pid_t pid, Ended ended) { ended_[pid] = std::move(ended); }
  // Told when the loop goes.
  void hold(std::weak_ptr<LoopBound> bound) {
    std::erase_if(bound_, [](const auto& b) { return b.expired(); });
    bound_.push_back(std::move(bound));
  }
  void forget(pid_t pid) { ended_.erase(pid); }
  void kill(pid_t pid) {
    if (running()) tell({LauncherMessage::Kill, pid, 0});
  }

  // Ends the launcher and its page processes: the app or its loop is going, and so are the
  // pages (their views are not told).
  void end() {
    if (watch_) {
      std::error_code ignored;
      watch_->close(ignored);
      watch_.reset();
    }
    control_ = -1;
    if (launcher_ > 0) {
      // With its socket closed it ends its page processes and itself at once.
      ::waitpid(launcher_, nullptr, 0);
      children().erase(launcher_);
    }
    launcher_ = -1;
    waiting_.clear();
    ended_.clear();
  }

  pid_t pid() const { return launcher_; }

  // Launchers started and not yet reaped, for the app's end.
  static std::set<pid_t>& children() {
    static std::set<pid_t> pids;
    return pids;
  }

 private:
  void shutdown() override {
    end();
    auto bound = std::move(bound_);
    for (auto& b : bound)
      if (auto held = b.lock()) held->letGoOfLoop();
  }

  bool running() const { return control_ >= 0; }

  bool launch() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
      error_ = std::strerror(errno);
      return false;
    }
    // The child's end goes to descriptor 3; dup2 onto itself would keep its close-on-exec.
    if (fds[1] == kChildSocket) {
      const int moved = ::fcntl(fds[1], F_DUPFD_CLOEXEC, kChildSocket + 1);
      ::close(fds[1]);
      fds[1] = moved;
    }
    const std::string path = PageProcess::program();
    const std::string parent = std::to_string(::getpid());
    std::vector<std::string> env = childEnvironment();
    std::vector<char*> argv{const_cast<char*>(path.c_str()), const_cast<char*>("--launch"),
                            const_cast<char*>(parent.c_str()), nullptr};
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], kChildSocket);
    // Nothing of the terminal: it reads and writes nowhere but its socket.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!std::getenv("VARSK_PAGE_STDERR"))
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, kChildSocket + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A group of its own: the terminal's Ctrl-C is the console's.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    pid_t child = -1;
    const int error =
        ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    if (error != 0) {
      ::close(fds[0]);
      error_ = path + ": " + std::strerror(error);
      return false;
    }
    launcher_ = child;
    children().insert(child);
    // After the set it reads was made, so that it is still there when this runs.
    static const bool registered = [] { return std::atexit(PageProcess::endAll) == 0; }();
    (void)registered;
    control_ = fds[0];
    watch_.emplace(io_);
    std::error_code ec;
    watch_->assign(control_, ec);
    read();
    return true;
  }

  bool tell(const LauncherMessage& message) {
    ssize_t sent;
    do {
      sent = ::send(control_, &message, sizeof message, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(sizeof message);
  }

  void read() {
    watch_->async_wait(asio::posix::stream_descriptor::wait_read,
                       [this](const std::error_code& ec) {
                         if (ec) return;
                         if (take()) read();
                       });
  }

  // Handles every message waiting; false once the launcher is gone.
  bool take() {
    for (;;) {
      LauncherMessage message;
      iovec part{&message, sizeof message};
      msghdr header{};
      header.msg_iov = &part;
      header.msg_iovlen = 1;
      alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))];
      header.msg_control = room;
      header.msg_controllen = sizeof room;
      const ssize_t got = ::recvmsg(control_, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      int fd = -1;
      for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
          std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
      if (got != static_cast<ssize_t>(sizeof message)) {
        if (fd >= 0) ::close(fd);
        lost();
        return false;
      }
      if (message.op == LauncherMessage::Ended) {
        auto it = ended_.find(message.pid);
        if (it == ended_.end()) continue;
        auto callback = std::move(it->second);
        ended_.erase(it);
        callback(message.value);
        continue;
      }
      if (message.op != LauncherMessage::Started && message.op != LauncherMessage::NotStarted) {
        if (fd >= 0) ::close(fd);
        continue;
      }
      if (waiting_.empty()) {
        // Nobody asked: the process goes at once.
        if (fd >= 0) ::close(fd);
        if (message.op == LauncherMessage::Started) kill(message.pid);
        continue;
      }
      auto done = std::move(waiting_.front());
      waiting_.pop_front();
      if (message.op == LauncherMessage::Started && fd >= 0)
        done(fd, message.pid, {});
      else
        done(-1, 0, std::string("no page process: ") + std::strerror(message.value));
    }
  }

  // The launcher died (its page processes die with it): their views are told, and the next page
  // starts another.
  void lost() {
    log("web: the page launcher ended");
    if (launcher_ > 0) ::kill(launcher_, SIGKILL);
    auto waiting = std::move(waiting_);
    auto ended = std::move(ended_);
    end();
    for (auto& done : waiting) done(-1, 0, "the page launcher ended");
    for (auto& [pid, callback] : ended) callback(-1);
  }

  asio::io_context& io_;
  pid_t launcher_ = -1;
  int control_ = -1;
  std::optional<asio::posix::stream_descriptor> watch_;
  std::deque<Started> waiting_;
  std::map<pid_t, Ended> ended_;
  std::vector<std::weak_ptr<LoopBound>> bound_;
  std::string error_;
};

asio::execution_context::id PageLauncher::id;

}  // namespace

std::string PageProcess::Failure::describe() const {
  const std::string what = [&]() -> std::string {
    switch (ending) {
      case Ending::NotStarted:
        return "could not start";
      case Ending::Crashed:
        return "crashed";
      case Ending::CpuLimit:
        return "CPU time limit";
      case Ending::MemoryLimit:
        return "memory limit";
      case Ending::Deadline:
        return "deadline";
      case Ending::BadAnswer:
        return "unreadable answer";
      case Ending::TooLarge:
        return "page too large";
    }
    return "ended";
  }();
  return "page process: " + what + (detail.empty() ? "" : " (" + detail + ")");
}

std::string PageProcess::program() {
  if (const char* set = std::getenv("VARSK_PAGE_PROGRAM"); set && *set) return set;
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::string beside = (self.parent_path() / "varsk-page").string();
    if (isExecutable(beside)) return beside;
  }
  return VARSK_PAGE_PROGRAM;
}

void PageProcess::endAll() {
  auto& io = RunLoop::main().io();
  if (asio::has_service<PageLauncher>(io)) PageLauncher::of(io).end();
  // Launchers of loops that went without ending them.
  const std::set<pid_t> left = PageLauncher::children();
  for (pid_t pid : left) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  PageLauncher::children().clear();
}

pid_t PageProcess::launcher() {
  auto& io = RunLoop::main().io();
  return asio::has_service<PageLauncher>(io) ? PageLauncher::of(io).pid() : -1;
}

struct PageProcess::Core : LoopBound, std::enable_shared_from_this<Core> {
  using Socket = asio::local::stream_protocol::socket;

  AnswerHandler answered;
  FailureHandler failed;
  pid_t pid = 0;
  int handle = -1;  // a pidfd of the process, once it started
  std::optional<Socket> socket;
  std::optional<asio::steady_timer> deadline{std::in_place, RunLoop::main().io()};
  std::optional<asio::steady_timer> endingWait{std::in_place, RunLoop::main().io()};
  std::vector<char> chunk = std::vector<char>(64 * 1024);
  std::string incoming;
  // An update sent before the process was there.
  std::shared_ptr<std::string> queued;
  bool waiting = false, killedForDeadline = false, closed = false, done = false;
  // The bytes of the page and its style sheets sent so far, which its time goes by.
  std::size_t weight = 0;
  double waited = 0;
  RunLoop::RealWait realWait;
  ScopedTimer busy;

  PageLauncher& launcher() { return PageLauncher::of(RunLoop::main().io()); }

  ~Core() override {
    if (handle >= 0) ::close(handle);
  }

  // The loop goes (a test throws it away): its sockets and timers go first, and the process
  // with its launcher.
  void letGoOfLoop() override {
    done = true;
    waiting = false;
    realWait.reset();
    busy.reset();
    socket.reset();
    deadline.reset();
    endingWait.reset();
  }

  void start() {
    launcher().hold(weak_from_this());
    launcher().start([weak = weak_from_this()](int fd, pid_t child, const std::string& error) {
      auto self = weak.lock();
      if (!self || self->done) {
        // Its view went before it started: it goes at once.
        if (fd >= 0) ::close(fd);
        if (child > 0) PageLauncher::of(RunLoop::main().io()).kill(child);
        return;
      }
      if (fd < 0) {
        self->fail({Ending::NotStarted, error});
        return;
      }
      self->attach(fd, child);
    });
  }

  void attach(int fd, pid_t child) {
    pid = child;
    // Held to end it without waiting on the launcher, which a busy machine may run late.
    handle = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    launcher().watch(pid, [weak = weak_from_this()](int status) {
      if (auto self = weak.lock()) self->ended(status);
    });
    socket.emplace(RunLoop::main().io());
    std::error_code ec;
    socket->assign(asio::local::stream_protocol(), fd, ec);
    if (ec) {
      ::close(fd);
      fail({Ending::NotStarted, ec.message()});
      return;
    }
    read();
    if (queued) write(std::move(queued));
  }

  void send(const PageUpdate& update) {
    if (done || waiting) return;
    WireWriter out;
    out.u8(static_cast<std::uint8_t>(PageMessage::Update));
    update.encode(out);
    if (out.size() > PageLimits::kMaxUpdateBytes) {
      fail({Ending::TooLarge, std::to_string(out.size()) + " bytes to hand over"});
      return;
    }
    if (update.page) weight = update.page->html.size();
    for (const auto& sheet : update.styleSheets) weight += sheet.text ? sheet.text->size() : 0;
    waiting = true;
    realWait = RunLoop::main().awaitReal();
    keepBusy();
    waited = PageLimits::wallSecondsFor(weight);
    deadline->expires_after(seconds(waited));
    deadline->async_wait([weak = weak_from_this()](const std::error_code& ec) {
      auto self = weak.lock();
      if (ec || !self || !self->waiting || self->done) return;
      self->killedForDeadline = true;
      // A process not started yet is as late.
      if (self->pid > 0)
        self->launcher().kill(self->pid);
      else
        self->fail({Ending::Deadline, "not started in time"});
    });
    auto frame = std::make_shared<std::string>(out.frame());
    if (socket)
      write(std::move(frame));
    else
      queued = std::move(frame);
  }

  void write(std::shared_ptr<std::string> frame) {
    asio::async_write(*socket, asio::buffer(*frame),
                      [weak = weak_from_this(), frame](const std::error_code& ec, std::size_t) {
                        auto self = weak.lock();
                        if (ec && self) self->gone();
                      });
  }

  void keepBusy() {
    busy = ScopedTimer::scheduled(kBusyStep, false, [weak = weak_from_this()](Timer&) {
      if (auto self = weak.lock(); self && self->waiting && !self->done) self->keepBusy();
    });
  }

  void read() {
    socket->async_read_some(asio::buffer(chunk),
                            [weak = weak_from_this()](const std::error_code& ec, std::size_t n) {
                              auto self = weak.lock();
                              if (!self || self->done) return;
                              if (ec) {
                                self->gone();
                                return;
                              }
                              self->incoming.append(self->chunk.data(), n);
                              if (self->take()) self->read();
                            });
  }

  // Handles every whole message received; false once the process is done with.
  bool take() {
    while (incoming.size() >= 4) {
      const std::uint32_t length = frameLength(incoming.data());
      if (length > PageLimits::kMaxAnswerBytes) {
        fail({Ending::BadAnswer, "an answer of " + std::to_string(length) + " bytes"});
        return false;
      }
      if (incoming.size() < 4 + std::size_t{length}) return true;
      WireReader in(std::string_view(incoming).substr(4, length));
      const auto kind = static_cast<PageMessage>(in.u8());
      if (kind == PageMessage::LaidOut) {
        auto page = std::make_shared<LaidOutPage>();
        if (!page->decode(in)) {
          fail({Ending::BadAnswer, "a page that does not read"});
          return false;
        }
        incoming.erase(0, 4 + std::size_t{length});
        answer(std::move(page));
        if (done) return false;
        continue;
      }
      if (kind == PageMessage::Failed) {
        const auto why = static_cast<PageFailure>(in.u8());
        const std::string detail = in.text();
        fail({why == PageFailure::Memory     ? Ending::MemoryLimit
              : why == PageFailure::TooLarge ? Ending::TooLarge
                                             : Ending::Crashed,
              detail});
        return false;
      }
      fail({Ending::BadAnswer, "a message of kind " + std::to_string(int(kind))});
      return false;
    }
    return true;
  }

  void answer(std::shared_ptr<const LaidOutPage> page) {
    waiting = false;
    deadline->cancel();
    realWait.reset();
    busy.reset();
    auto self = shared_from_this();
    if (answered) answered(std::move(page));
  }

  // The socket closed: the process ended or is ending, and the launcher says how.
  void gone() {
    if (done || closed) return;
    closed = true;
    closeSocket();
    endingWait->expires_after(kEndingWait);
    endingWait->async_wait([weak = weak_from_this()](const std::error_code& ec) {
      if (auto self = weak.lock(); self && !ec) self->fail({Ending::Crashed, {}});
    });
  }

  void ended(int status) {
    pid = 0;
    if (done) return;
    fail(endingOf(status));
  }

  Failure endingOf(int status) const {
    if (status < 0) return {Ending::Crashed, "the page launcher ended"};
    if (WIFEXITED(status)) {
      if (WEXITSTATUS(status) == PageLimits::kOutOfMemoryExit) return {Ending::MemoryLimit, {}};
      return {Ending::Crashed, "exit " + std::to_string(WEXITSTATUS(status))};
    }
    if (WIFSIGNALED(status)) {
      const int signal = WTERMSIG(status);
      if (signal == SIGKILL && killedForDeadline)
        return {Ending::Deadline, "no answer within " + formatShortestDouble(waited) + " s"};
      if (signal == SIGXCPU) return {Ending::CpuLimit, {}};
      // Past the hard CPU limit the kernel sends SIGKILL.
      if (signal == SIGKILL) return {Ending::CpuLimit, "SIGKILL"};
      return {Ending::Crashed, signalName(signal)};
    }
    return {Ending::Crashed, {}};
  }

  void closeSocket() {
    if (!socket) return;
    std::error_code ec;
    socket->close(ec);
  }

  // The process is done with: ended, and its failure told once, on a later turn.
  void fail(const Failure& failure) {
    if (done) return;
    end();
    log("web: " + failure.describe());
    auto self = shared_from_this();
    RunLoop::main().post([self, failure] {
      if (self->failed) self->failed(failure);
    });
  }

  void end() {
    if (done) return;
    done = true;
    waiting = false;
    deadline->cancel();
    endingWait->cancel();
    realWait.reset();
    busy.reset();
    closeSocket();
    if (handle >= 0) {
      ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0);
      ::close(handle);
      handle = -1;
    }
    if (pid > 0) {
      launcher().forget(pid);
      launcher().kill(pid);
    }
  }
};

PageProcess::PageProcess(AnswerHandler answered, FailureHandler failed)
    : core_(std::make_shared<Core>()) {
  core_->answered = std::move(answered);
  core_->failed = std::move(failed);
  core_->start();
}

PageProcess::~PageProcess() {
  core_->answered = nullptr;
  core_->failed = nullptr;
  core_->end();
}

void PageProcess::send(const PageUpdate& update) { core_->send(update); }
bool PageProcess::awaiting() const { return core_->waiting; }
bool PageProcess::alive() const { return !core_->done; }
pid_t PageProcess::pid() const { return core_->pid; }

}  // namespace platform
