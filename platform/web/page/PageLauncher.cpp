#include "platform/web/page/PageLauncher.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <pango/pango.h>

#include "platform/web/DrawingList.h"
#include "platform/web/PageLimits.h"
#include "platform/web/PageWire.h"
#include "platform/web/page/PageServer.h"

#if defined(__SANITIZE_ADDRESS__)
#define VARSK_PAGE_SANITIZED 1
#endif

namespace platform {

namespace {

void limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit current{};
  getrlimit(resource, &current);
  // Never above what it was given.
  rlimit wanted{std::min(soft, current.rlim_max), std::min(hard, current.rlim_max)};
  setrlimit(resource, &wanted);
}

// A field of /proc/self/status ("Threads", "VmSize" in kB).
long statusField(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(name) + ":";
  while (std::getline(status, line))
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  return 0;
}

bool tell(int control, const LauncherMessage& message, int fd = -1) {
  iovec part{const_cast<LauncherMessage*>(&message), sizeof message};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int))];
  if (fd >= 0) {
    header.msg_control = room;
    header.msg_controllen = sizeof room;
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  ssize_t sent;
  do {
    sent = ::sendmsg(control, &header, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(sizeof message);
}

}  // namespace

namespace {

// It ends with the app (or the launcher), and a page that crashes leaves no core behind.
void limitPageProgram() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  prctl(PR_SET_DUMPABLE, 0);
  limit(RLIMIT_CORE, 0, 0);
  limit(RLIMIT_STACK, PageLimits::kStackBytes, PageLimits::kStackBytes);
}

// What pages are mostly set in: the sans face, plain and bold, at the sizes pages use most, with
// the Chinese characters they use most. The page processes the launcher starts inherit them
// ready; what else a page asks for loads then.
void loadPageFonts() {
  static const char* const kCommon =
      "Varsk 0123456789 the of and to in is ，。、：；！？“”（）《》"
      "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下"
      "过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都"
      "两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重"
      "新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想"
      "已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知"
      "较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处理世车";
  for (int weight : {400, 700})
    for (int size = 12; size <= 24; ++size) {
      DrawingList::Face face{"Noto Sans CJK SC", double(size), weight, false};
      PangoFontDescription* d = describeFace(face);
      pango_font_metrics_unref(pango_context_get_metrics(pageTextContext(), d, nullptr));
      PangoLayout* layout = pango_layout_new(pageTextContext());
      pango_layout_set_font_description(layout, d);
      pango_layout_set_text(layout, kCommon, -1);
      PangoRectangle logical;
      pango_layout_get_extents(layout, nullptr, &logical);
      g_object_unref(layout);
      pango_font_description_free(d);
    }
}

#if defined(__x86_64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kArch = 0;
#endif

}  // namespace

bool holdAwayFromNetworkAndFiles() {
  if (kArch == 0) return false;
  // Calls a page never makes: none reaches the network, changes a file or starts a program.
  // Fonts are still read as a page asks for them.
  const long refused[] = {
      SYS_socket,   SYS_connect,   SYS_bind,   SYS_listen,    SYS_accept,    SYS_accept4,
      SYS_execve,   SYS_execveat,  SYS_ptrace, SYS_unlinkat,  SYS_renameat2, SYS_mkdirat,
      SYS_truncate, SYS_ftruncate, SYS_linkat, SYS_symlinkat,
#ifdef SYS_open
      SYS_open,     SYS_creat,     SYS_unlink, SYS_rename,    SYS_mkdir,     SYS_link,
      SYS_symlink,  SYS_rmdir,
#endif
  };
  constexpr std::uint32_t kWriting = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
  auto load = [](std::uint32_t offset) {
    return sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset);
  };
  auto ret = [](std::uint32_t value) { return sock_filter BPF_STMT(BPF_RET | BPF_K, value); };
  const std::uint32_t kRefuse = SECCOMP_RET_ERRNO | EPERM;
  std::vector<sock_filter> program{
      load(offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      ret(SECCOMP_RET_KILL_PROCESS),
      load(offsetof(seccomp_data, nr)),
      // The x32 calls of x86-64 go by other numbers.
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1),
      ret(SECCOMP_RET_KILL_PROCESS),
  };
  for (long call : refused) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    program.push_back(ret(kRefuse));
  }
  // openat reads, and writes nothing: its flags are its third argument.
  program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4));
  program.push_back(load(offsetof(seccomp_data, args) + 2 * sizeof(std::uint64_t)));
  program.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kWriting, 0, 1));
  program.push_back(ret(kRefuse));
  program.push_back(ret(SECCOMP_RET_ALLOW));
  program.push_back(ret(SECCOMP_RET_ALLOW));
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

int checkPageSandbox(const std::string& folder) {
  if (!holdAwayFromNetworkAndFiles()) {
    std::printf("no filter of system calls here\n");
    return 1;
  }
  auto refused = [](int result) { return result < 0 && errno == EPERM; };
  const std::string written = folder + "/written";
  const bool network = refused(::socket(AF_INET, SOCK_STREAM, 0));
  const bool writing = refused(::open(written.c_str(), O_WRONLY | O_CREAT, 0600));
  const bool starting = refused(::execl("/bin/true", "true", nullptr));
  const int reading = ::open("/proc/self/status", O_RDONLY);
  std::printf("network: %s\n", network ? "refused" : "reached");
  std::printf("writing a file: %s\n", writing ? "refused" : "done");
  std::printf("starting a program: %s\n", starting ? "refused" : "done");
  std::printf("reading a file: %s\n", reading >= 0 ? "done" : "refused");
  return network && writing && starting && reading >= 0 ? 0 : 1;
}

bool startPageProgram(pid_t parent) {
  limitPageProgram();
  if (parent != 0 && ::getppid() != parent) return false;
  // Nothing it writes lands where it was started (the app's sandbox).
  if (::chdir("/") != 0) return false;
  loadPageFonts();
  limit(RLIMIT_NOFILE, PageLimits::kOpenFiles, PageLimits::kOpenFiles);
  return true;
}

void becomePageProcess(int socket, bool fromLauncher) {
  if (fromLauncher) prctl(PR_SET_NAME, "varsk-page");
  limit(RLIMIT_CPU, PageLimits::kCpuSecondsInAll, PageLimits::kCpuSecondsInAll);
#ifndef VARSK_PAGE_SANITIZED
  // What a page may take beyond what the program holds already (its libraries and fonts). The
  // sanitizers reserve far more address space than they use.
  const auto held = static_cast<rlim_t>(statusField("VmSize")) * 1024;
  limit(RLIMIT_AS, held + PageLimits::kAddressSpaceBytes, held + PageLimits::kAddressSpaceBytes);
#endif
  holdAwayFromNetworkAndFiles();
  ::_exit(PageServer::serve(socket));
}

int runPageLauncher(int control) {
  prctl(PR_SET_NAME, "page-launcher");
  const pid_t self = ::getpid();
  // Children end through a descriptor it polls with its socket.
  sigset_t childEnded, before;
  sigemptyset(&childEnded);
  sigaddset(&childEnded, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childEnded, &before);
  const int ended = signalfd(-1, &childEnded, SFD_CLOEXEC | SFD_NONBLOCK);
  std::set<pid_t> pages;
  for (;;) {
    pollfd watched[2] = {{control, POLLIN, 0}, {ended, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[1].revents) {
      signalfd_siginfo info;
      while (::read(ended, &info, sizeof info) == sizeof info) {
      }
      int status = 0;
      pid_t pid;
      while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
        pages.erase(pid);
        tell(control, {LauncherMessage::Ended, pid, status});
      }
    }
    if (!watched[0].revents) continue;
    LauncherMessage message;
    const ssize_t got = ::recv(control, &message, sizeof message, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got != sizeof message) break;  // the app is gone
    if (message.op == LauncherMessage::Kill) {
      if (pages.count(message.pid)) ::kill(message.pid, SIGKILL);
      continue;
    }
    if (message.op != LauncherMessage::Start) continue;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      tell(control, {LauncherMessage::NotStarted, 0, errno});
      continue;
    }
    // Forking is safe only while it runs one thread; else the child starts the program anew.
    const bool alone = statusField("Threads") == 1;
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(control);
      ::close(ended);
      ::close(pair[0]);
      sigprocmask(SIG_SETMASK, &before, nullptr);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != self) ::_exit(0);
      if (alone) becomePageProcess(pair[1], true);
      ::dup2(pair[1], 3);
      const std::string parent = std::to_string(self);
      ::execl("/proc/self/exe", "varsk-page", "--serve", parent.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(pair[1]);
    if (pid < 0) {
      tell(control, {LauncherMessage::NotStarted, 0, errno});
    } else {
      pages.insert(pid);
      tell(control, {LauncherMessage::Started, pid, 0}, pair[0]);
    }
    ::close(pair[0]);
  }
  for (pid_t pid : pages) ::kill(pid, SIGKILL);
  for (pid_t pid : pages) ::waitpid(pid, nullptr, 0);
  return 0;
}

}  // namespace platform
