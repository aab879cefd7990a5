#include "platform/web/PageProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include "platform/foundation/Log.h"
#include "platform/foundation/OwnedFd.h"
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

bool signalByHandle(int pidfd, int signal) {
  return pidfd >= 0 && ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

// Waits up to `milliseconds` for the process of `pidfd` to end.
bool waitForEnd(int pidfd, int milliseconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd watched{pidfd, POLLIN, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(std::max<long>(0, left.count())));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// Ends a child of the app by its pidfd: it is given `gentle` milliseconds to end by itself,
// then killed and given `killed` more; reaped when it ended. Never waits longer, whatever the
// child does (stopped, lingering); true when it was reaped.
bool endChild(int pidfd, int gentle, int killed) {
  if (!waitForEnd(pidfd, gentle)) {
    signalByHandle(pidfd, SIGKILL);
    waitForEnd(pidfd, killed);
  }
  siginfo_t info{};
  return ::waitid(P_PIDFD, static_cast<id_t>(pidfd), &info, WEXITED | WNOHANG) == 0 &&
         info.si_pid != 0;
}

// What the launcher's service tells those it started page processes for.
class PageHolder {
 public:
  virtual ~PageHolder() = default;
  // The loop goes: its sockets and timers go first.
  virtual void letGoOfLoop() = 0;
  // The launcher ends (the app's end): the page process goes with it, and nobody is told.
  virtual void endProcess() = 0;
};

// The page launcher of a run loop: the page program started once, which starts the page
// processes. It lives as a service of the loop's io_context, so it ends (its page processes
// with it) when the loop goes. Every wait on it is bounded: a launcher that starts no page
// process in time is ended and replaced, and each page it was to start is tried once more.
class PageLauncher : public asio::execution_context::service {
 public:
  static asio::execution_context::id id;
  // The page process's socket and pidfd, its pid, or why there is none.
  using Started =
      std::function<void(OwnedFd socket, OwnedFd pidfd, pid_t pid, const std::string& error)>;
  // How the process ended (its wait status, -1 when its launcher went) and the CPU time it used.
  using Ended = std::function<void(int status, double cpuSeconds)>;

  explicit PageLauncher(asio::execution_context& context)
      : asio::execution_context::service(context),
        io_(static_cast<asio::io_context&>(context)),
        startDeadline_(io_) {}

  static PageLauncher& of(asio::io_context& io) { return asio::use_service<PageLauncher>(io); }

  // A new page process, through `done` on a later turn of the loop.
  void start(Started done) { request({std::move(done), false}); }
  // How the process ended, once the launcher has reaped it.
  void watch(pid_t pid, Ended ended) { ended_[pid] = std::move(ended); }
  // Told when the loop goes, and when the launcher ends.
  void hold(std::weak_ptr<PageHolder> holder) {
    std::erase_if(holders_, [](const auto& h) { return h.expired(); });
    holders_.push_back(std::move(holder));
  }
  void forget(pid_t pid) { ended_.erase(pid); }

  // Ends the launcher and its page processes: the app or its loop is going, and so are the
  // pages (their views are not told).
  void end() {
    startDeadline_.cancel();
    if (watch_) {
      std::error_code ignored;
      watch_->close(ignored);
      watch_.reset();
    }
    control_ = -1;
    for (auto& h : holders_)
      if (auto held = h.lock()) held->endProcess();
    if (handle_ >= 0) {
      // With its socket closed it ends its page processes and itself at once.
      if (endChild(handle_, kEndingMilliseconds, kKilledMilliseconds)) {
        ::close(handle_);
        children().erase(launcher_);
      }
    }
    handle_ = -1;
    launcher_ = -1;
    requests_.clear();
    ended_.clear();
  }

  pid_t pid() const { return launcher_; }

  // Launchers started and not yet reaped, with their pidfds, for the app's end.
  static std::map<pid_t, int>& children() {
    static std::map<pid_t, int> pids;
    return pids;
  }

  // How long a launcher asked to end is given before it is killed, and then to go.
  static constexpr int kEndingMilliseconds = 500;
  static constexpr int kKilledMilliseconds = 1000;

 private:
  struct Request {
    Started done;
    bool retried = false;
  };

  void shutdown() override {
    end();
    auto holders = std::move(holders_);
    for (auto& h : holders)
      if (auto held = h.lock()) held->letGoOfLoop();
  }

  bool running() const { return control_ >= 0; }

  void request(Request r) {
    if (!running() && !launch()) {
      const std::string error = error_;
      asio::post(io_, [done = std::move(r.done), error] { done({}, {}, 0, error); });
      return;
    }
    requests_.push_back(std::move(r));
    if (requests_.size() == 1) armStartDeadline();
    if (!tell({LauncherMessage::Start, 0, 0})) lost("the page launcher ended");
  }

  // The oldest page asked for is to start within the deadline, counted from when it was asked
  // or from the last one that started.
  void armStartDeadline() {
    startDeadline_.expires_after(seconds(PageLimits::kStartSeconds));
    startDeadline_.async_wait([this](const std::error_code& ec) {
      if (ec || requests_.empty()) return;
      lost("no page process within " + formatShortestDouble(PageLimits::kStartSeconds) + " s");
    });
  }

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
    // Its pidfd, opened before anything could reap it: every wait on it and every signal to
    // it go by this.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (handle < 0) {
      error_ = std::string("no pidfd: ") + std::strerror(errno);
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      ::close(fds[0]);
      return false;
    }
    launcher_ = child;
    handle_ = handle;
    filesTold_ = false;
    children()[child] = handle;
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
    return tellApp(control_, message, -1, -1, MSG_DONTWAIT);
  }

  void read() {
    watch_->async_wait(asio::posix::stream_descriptor::wait_read,
                       [this](const std::error_code& ec) {
                         if (ec) return;
                         if (take()) read();
                       });
  }

  // Whether `pidfd` stands for the launcher's child `pid`: the launcher's word alone never makes
  // the app signal a process. A page process that ends at once may be reaped before the app
  // hears that it started; its pidfd then stands for no process, signals nobody, and the
  // launcher tells how it ended.
  bool standsForChild(int pidfd, pid_t pid) const {
    if (pid <= 0) return false;
    if (procField("/proc/self/fdinfo/" + std::to_string(pidfd), "Pid") == pid &&
        procField("/proc/" + std::to_string(pid) + "/status", "PPid") == launcher_ &&
        // Still there, so the pid read was its own all along, not one given again since.
        signalByHandle(pidfd, 0))
      return true;
    // Reaped already: its pidfd signals nobody (a descriptor that is no pidfd fails otherwise).
    return !signalByHandle(pidfd, 0) && errno == ESRCH;
  }

  // Handles every message waiting; false once the launcher is gone.
  bool take() {
    for (;;) {
      LauncherMessage message;
      iovec part{&message, sizeof message};
      msghdr header{};
      header.msg_iov = &part;
      header.msg_iovlen = 1;
      alignas(cmsghdr) char room[CMSG_SPACE(4 * sizeof(int))];
      header.msg_control = room;
      header.msg_controllen = sizeof room;
      const ssize_t got = ::recvmsg(control_, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      std::vector<OwnedFd> fds;
      for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
          for (std::size_t i = 0; i < (c->cmsg_len - CMSG_LEN(0)) / sizeof(int); ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
            fds.emplace_back(fd);
          }
      if (got != static_cast<ssize_t>(sizeof message) || (header.msg_flags & MSG_CTRUNC)) {
        lost("the page launcher ended");
        return false;
      }
      if (message.op == LauncherMessage::Ended) {
        auto it = ended_.find(message.pid);
        if (it == ended_.end()) continue;
        auto callback = std::move(it->second);
        ended_.erase(it);
        callback(message.value, message.cpuMilliseconds / 1000.0);
        continue;
      }
      const bool started = message.op == LauncherMessage::Started;
      if ((!started && message.op != LauncherMessage::NotStarted) || requests_.empty() ||
          (started && (fds.size() != 2 || !standsForChild(fds[1].get(), message.pid)))) {
        // Nothing it was asked, or a process not its own: it is not trusted again.
        lost(requests_.empty() ? "the page launcher said what it was not asked"
                               : "the page launcher named a process not its own");
        return false;
      }
      auto done = std::move(requests_.front().done);
      requests_.pop_front();
      if (requests_.empty())
        startDeadline_.cancel();
      else
        armStartDeadline();
      if (started && message.value == LauncherMessage::kFilesNotConfined && !filesTold_) {
        log("web: file access: not confined here (the kernel has no Landlock)");
        filesTold_ = true;
      }
      if (started)
        done(std::move(fds[0]), std::move(fds[1]), message.pid, {});
      else
        done({}, {}, 0, std::string("no page process: ") + std::strerror(message.value));
      if (!running()) return false;
    }
  }

  // The launcher ended, or is ended for what it did or did not do: its page processes go with
  // it and their views are told, and each page waiting for a process is tried once more on a
  // new launcher.
  void lost(const std::string& why) {
    log("web: " + why);
    auto requests = std::move(requests_);
    auto ended = std::move(ended_);
    end();
    for (auto& [pid, callback] : ended) callback(-1, 0);
    for (auto& r : requests) {
      if (r.retried) {
        r.done({}, {}, 0, why);
        continue;
      }
      r.retried = true;
      request(std::move(r));
    }
  }

  asio::io_context& io_;
  pid_t launcher_ = -1;
  int handle_ = -1;  // its pidfd
  int control_ = -1;
  std::optional<asio::posix::stream_descriptor> watch_;
  asio::steady_timer startDeadline_;
  std::deque<Request> requests_;
  std::map<pid_t, Ended> ended_;
  std::vector<std::weak_ptr<PageHolder>> holders_;
  std::string error_;
  // Whether the log says that this launcher's page processes' files are not confined.
  bool filesTold_ = false;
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
      case Ending::Killed:
        return "killed from outside";
      case Ending::CpuLimit:
        return "CPU time limit";
      case Ending::MemoryLimit:
        return "memory limit";
      case Ending::Deadline:
        return "deadline";
      case Ending::BadAnswer:
        return "misbehaving";
      case Ending::TooLarge:
        return "page too large";
    }
    return "ended";
  }();
  return "page process: " + what + (detail.empty() ? "" : " (" + detail + ")");
}

bool PageProcess::Failure::pastALimit() const {
  return ending == Ending::CpuLimit || ending == Ending::MemoryLimit ||
         ending == Ending::Deadline || ending == Ending::TooLarge;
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
  // Launchers of loops that went without ending them, and any not reaped in time before.
  std::erase_if(PageLauncher::children(), [](const auto& child) {
    if (!endChild(child.second, 0, PageLauncher::kKilledMilliseconds)) return false;
    ::close(child.second);
    return true;
  });
}

pid_t PageProcess::launcher() {
  auto& io = RunLoop::main().io();
  return asio::has_service<PageLauncher>(io) ? PageLauncher::of(io).pid() : -1;
}

struct PageProcess::Core : PageHolder, std::enable_shared_from_this<Core> {
  using Socket = asio::local::stream_protocol::socket;

  AnswerHandler answered;
  FailureHandler failed;
  pid_t pid = 0;
  OwnedFd handle;  // a pidfd of the process, once it started: all it is signalled by
  std::optional<Socket> socket;
  std::optional<asio::steady_timer> deadline{std::in_place, RunLoop::main().io()};
  std::optional<asio::steady_timer> endingWait{std::in_place, RunLoop::main().io()};
  std::vector<char> chunk = std::vector<char>(64 * 1024);
  FrameReader incoming{PageLimits::kMaxAnswerBytes};
  // An update sent before the process was there.
  std::shared_ptr<std::string> queued;
  bool waiting = false, closed = false, done = false;
  // The bytes of the page and its style sheets sent so far, which its time goes by.
  std::size_t weight = 0;
  RunLoop::RealWait realWait;
  ScopedTimer busy;

  PageLauncher& launcher() { return PageLauncher::of(RunLoop::main().io()); }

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

  void endProcess() override { signalByHandle(handle.get(), SIGKILL); }

  void start() {
    launcher().hold(weak_from_this());
    launcher().start([weak = weak_from_this()](OwnedFd fd, OwnedFd pidfd, pid_t child,
                                               const std::string& error) {
      auto self = weak.lock();
      if (!self || self->done) {
        // Its view went before it started: it goes at once.
        signalByHandle(pidfd.get(), SIGKILL);
        return;
      }
      if (fd.get() < 0) {
        self->fail({Ending::NotStarted, error});
        return;
      }
      self->attach(std::move(fd), std::move(pidfd), child);
    });
  }

  void attach(OwnedFd fd, OwnedFd pidfd, pid_t child) {
    pid = child;
    handle = std::move(pidfd);
    launcher().watch(pid, [weak = weak_from_this()](int status, double cpuSeconds) {
      if (auto self = weak.lock()) self->ended(status, cpuSeconds);
    });
    socket.emplace(RunLoop::main().io());
    std::error_code ec;
    socket->assign(asio::local::stream_protocol(), fd.get(), ec);
    if (ec) {
      fail({Ending::NotStarted, ec.message()});
      return;
    }
    fd.release();  // the socket's now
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
    // Its answer or its failure comes, by the deadline at the latest: a test's clock waits for it.
    realWait = RunLoop::main().awaitWork();
    keepBusy();
    auto frame = std::make_shared<std::string>(out.frame());
    // Until its process started, the launcher's deadline holds it.
    if (socket)
      write(std::move(frame));
    else
      queued = std::move(frame);
  }

  void write(std::shared_ptr<std::string> frame) {
    // The answer is due within the deadline from when the update goes.
    const double waited = PageLimits::wallSecondsFor(weight);
    deadline->expires_after(seconds(waited));
    deadline->async_wait([weak = weak_from_this(), waited](const std::error_code& ec) {
      auto self = weak.lock();
      if (ec || !self || !self->waiting || self->done) return;
      self->fail({Ending::Deadline, "no answer within " + formatShortestDouble(waited) + " s"});
    });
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
                              if (self->take(std::string_view(self->chunk.data(), n))) self->read();
                            });
  }

  // Takes what came: the answer to the update sent, nothing else; false once the process is
  // done with.
  bool take(std::string_view bytes) {
    if (!waiting) {
      fail({Ending::BadAnswer, "an answer to nothing asked"});
      return false;
    }
    if (!incoming.add(bytes)) {
      fail({Ending::BadAnswer, "an answer of " + std::to_string(incoming.announced()) + " bytes"});
      return false;
    }
    if (!incoming.whole()) return true;
    if (incoming.beyond() > 0) {
      fail({Ending::BadAnswer, "more than one answer to an update"});
      return false;
    }
    // What the decoded page may hold: twice what an answer may be on the wire.
    constexpr std::size_t kAllowance = 2 * PageLimits::kMaxAnswerBytes;
    WireReader in(incoming.message(), kAllowance);
    const auto kind = static_cast<PageMessage>(in.u8());
    if (kind == PageMessage::LaidOut) {
      auto page = std::make_shared<LaidOutPage>();
      if (!page->decode(in)) {
        fail(in.overAllowance()
                 ? Failure{Ending::TooLarge, "a page that would take more than " +
                                                 std::to_string(kAllowance >> 20) + " MB"}
                 : Failure{Ending::BadAnswer, "a page that does not read"});
        return false;
      }
      incoming.next();
      answer(std::move(page));
      return !done;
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

  void ended(int status, double cpuSeconds) {
    pid = 0;
    if (done) return;
    fail(endingOf(status, cpuSeconds));
  }

  Failure endingOf(int status, double cpuSeconds) const {
    if (status < 0) return {Ending::Crashed, "the page launcher ended"};
    if (WIFEXITED(status)) {
      if (WEXITSTATUS(status) == PageLimits::kOutOfMemoryExit) return {Ending::MemoryLimit, {}};
      if (WEXITSTATUS(status) == PageLimits::kNoFilterExit)
        return {Ending::NotStarted, "no filter of system calls here"};
      return {Ending::Crashed, "exit " + std::to_string(WEXITSTATUS(status))};
    }
    if (WIFSIGNALED(status)) {
      const int signal = WTERMSIG(status);
      // The CPU limit only when the time it used says so: its update's budget (the timer that
      // sends SIGXCPU while an update is awaited) or its whole life's (past which the kernel
      // sends SIGKILL). The time is its whole life's: a process killed while it works on one
      // update may have worked longer than an update may on those before.
      const double budget = signal == SIGXCPU && waiting ? PageLimits::cpuSecondsFor(weight)
                                                         : double(PageLimits::kCpuSecondsInAll);
      const bool spent = cpuSeconds >= budget * 0.99;
      if ((signal == SIGXCPU || signal == SIGKILL) && spent)
        return {Ending::CpuLimit, formatShortestDouble(std::round(cpuSeconds * 10) / 10) + " s"};
      if (signal == SIGKILL || signal == SIGXCPU) return {Ending::Killed, signalName(signal)};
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
    if (deadline) deadline->cancel();
    if (endingWait) endingWait->cancel();
    realWait.reset();
    busy.reset();
    closeSocket();
    signalByHandle(handle.get(), SIGKILL);
    handle.reset();
    if (pid > 0) launcher().forget(pid);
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
