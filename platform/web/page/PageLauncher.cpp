#include "platform/web/page/PageLauncher.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/io_uring.h>
#include <linux/landlock.h>
#include <linux/openat2.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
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

// A field of /proc/self/status ("Threads", "VmSize" in kB); 0 without it.
long statusField(const char* name) { return std::max(0L, procField("/proc/self/status", name)); }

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

// Where Pango's Thai line breaking reads its dictionary unless told otherwise (libthai's own
// default), the first time a page holds Thai.
constexpr const char* kThaiDictionaryFolder = "/usr/share/libthai";
constexpr const char* kThaiDictionary = "thbrk.tri";

// What a page process still opens once it is held, as traces of real pages show: a font of a
// face or a fallback it had not loaded (from the fonts the font configuration knows), and the
// Thai dictionary. The real folders they lie in, as the kernel checks a file where it is, not
// where a link to it is; and one font, for the check to read.
struct PageFiles {
  std::vector<std::string> folders;
  std::string aFont;
};

PageFiles& pageFiles() {
  static PageFiles files;
  return files;
}

void findPageFiles() {
  namespace fs = std::filesystem;
  std::set<std::string> found;
  // Fonts mostly share a few folders: each is resolved once.
  std::map<std::string, std::string> realFolders;
  auto add = [&](const fs::path& file) {
    std::error_code ec;
    fs::path folder;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
      folder = fs::canonical(file, ec).parent_path();
    } else {
      auto [at, fresh] = realFolders.try_emplace(file.parent_path().string());
      if (fresh) at->second = fs::canonical(file.parent_path(), ec).string();
      folder = at->second;
    }
    if (ec || folder.empty()) return false;
    found.insert(folder.string());
    return true;
  };
  PageFiles& files = pageFiles();
  for (FcSetName which : {FcSetSystem, FcSetApplication}) {
    const FcFontSet* fonts = FcConfigGetFonts(nullptr, which);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
      const char* path = reinterpret_cast<const char*>(file);
      if (add(path) && files.aFont.empty()) files.aFont = path;
    }
  }
  const char* thai = std::getenv("LIBTHAI_DICTDIR");
  add(fs::path(thai && *thai ? thai : kThaiDictionaryFolder) / kThaiDictionary);
  // A folder inside another one is allowed with it.
  files.folders.clear();
  for (const auto& folder : found)
    if (files.folders.empty() || folder.rfind(files.folders.back() + "/", 0) != 0)
      files.folders.push_back(folder);
}

// The version of Landlock (the kernel's file sandbox for unprivileged processes) this kernel
// has; 0 where it has none, or has it turned off.
int landlockVersion() {
  const long version =
      ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return version > 0 ? static_cast<int>(version) : 0;
}

// From here on the process may open files in the page folders, to read them, and nothing else
// anywhere: no folder listed, no file written, made, removed, linked or run, whatever it held
// as its id. True where the kernel has no Landlock (nothing is confined then, as the check and
// the app's log say); false, and why, where it has and the files could not be confined.
bool confineFiles(std::string& why) {
  const int version = landlockVersion();
  if (version == 0) return true;
  landlock_ruleset_attr ruleset{};
  ruleset.handled_access_fs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
  if (version >= 2) ruleset.handled_access_fs |= LANDLOCK_ACCESS_FS_REFER;
  const int rules =
      static_cast<int>(::syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
  if (rules < 0) {
    why = std::string("no file sandbox could be made: ") + std::strerror(errno);
    return false;
  }
  bool confined = true;
  for (const auto& folder : pageFiles().folders) {
    landlock_path_beneath_attr beneath{};
    beneath.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
    const int at = ::open(folder.c_str(), O_PATH | O_CLOEXEC);
    // Gone since it was found: nothing to read there.
    if (at < 0) continue;
    beneath.parent_fd = at;
    confined = confined && ::syscall(SYS_landlock_add_rule, rules, LANDLOCK_RULE_PATH_BENEATH,
                                     &beneath, 0) == 0;
    ::close(at);
  }
  confined = confined && ::syscall(SYS_landlock_restrict_self, rules, 0) == 0;
  if (!confined) why = std::string("its files could not be confined: ") + std::strerror(errno);
  ::close(rules);
  return confined;
}

// The id a page program runs as when started as root: the system's unprivileged one, the id
// the kernel shows for one it cannot map.
uid_t unprivilegedId(const char* which) {
  std::ifstream in(std::string("/proc/sys/kernel/overflow") + which);
  long id = 0;
  return in >> id && id > 0 ? static_cast<uid_t>(id) : 65534;
}

// Started as root, it takes the unprivileged id, and whatever it started with it keeps no
// capability of, in any set; with no_new_privs no program it could start would give it one.
bool giveUpPrivileges() {
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  if (::getuid() == 0 || ::geteuid() == 0 || ::getgid() == 0 || ::getegid() == 0) {
    // The bounding set while it may still change it.
    for (int cap = 0; prctl(PR_CAPBSET_READ, cap, 0, 0, 0) >= 0; ++cap)
      prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    const gid_t gid = unprivilegedId("gid");
    const uid_t uid = unprivilegedId("uid");
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
        ::setresuid(uid, uid, uid) != 0)
      return false;
  }
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capset, &header, none) != 0) return false;
  __user_cap_data_struct held[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, held) != 0) return false;
  for (const auto& d : held)
    if (d.effective || d.permitted || d.inheritable) return false;
  // A change of ids clears these.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  prctl(PR_SET_DUMPABLE, 0);
  return ::getuid() != 0 && ::geteuid() != 0;
}

// A call the filter answers: by its number, with what it does and the conditions on the
// call's arguments.
struct Rule {
  int call;
  std::uint32_t action;
  std::vector<scmp_arg_cmp> args = {};
};

}  // namespace

bool holdToPageCalls(int socket, std::string& why) {
  if (seccomp_api_get() < 1) {
    why = "the kernel has no filter of system calls (seccomp)";
    return false;
  }
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (!filter) {
    why = "no filter could be made";
    return false;
  }
  // A call of another ABI (x32, i386 on x86-64) ends the process: none is ever made.
  seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS);
  const std::uint32_t allow = SCMP_ACT_ALLOW;
  // Unknown to libraries that would use them where they can: they fall back to what is allowed.
  const std::uint32_t absent = SCMP_ACT_ERRNO(ENOSYS);
  const auto fd = static_cast<scmp_datum_t>(socket);
  const pid_t self = ::getpid();
  constexpr scmp_datum_t kWriting = O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND;
  constexpr scmp_datum_t kThread =
      CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD | CLONE_SYSVSEM;
  const std::vector<Rule> rules = {
      // What it holds: font files and its socket, read and mapped.
      {SCMP_SYS(read), allow},
      {SCMP_SYS(readv), allow},
      {SCMP_SYS(pread64), allow},
      {SCMP_SYS(lseek), allow},
      {SCMP_SYS(close), allow},
      {SCMP_SYS(fstat), allow},
      {SCMP_SYS(newfstatat), allow},
      {SCMP_SYS(statx), allow},
      {SCMP_SYS(stat), allow},
      {SCMP_SYS(lstat), allow},
      {SCMP_SYS(statfs), allow},
      {SCMP_SYS(fstatfs), allow},
      {SCMP_SYS(access), allow},
      {SCMP_SYS(faccessat), allow},
      {SCMP_SYS(faccessat2), allow},
      {SCMP_SYS(readlink), allow},
      {SCMP_SYS(readlinkat), allow},
      {SCMP_SYS(getdents64), allow},
      {SCMP_SYS(getcwd), allow},
      // The font library marks what it opens close-on-exec; no other command (no lock).
      {SCMP_SYS(fcntl), allow, {SCMP_A1(SCMP_CMP_EQ, F_SETFD)}},
      // A font a page asks for is opened for reading, never for writing or making.
      {SCMP_SYS(openat), allow, {SCMP_A2(SCMP_CMP_MASKED_EQ, kWriting, 0)}},
      {SCMP_SYS(openat2), absent},
      {SCMP_SYS(io_uring_setup), absent},
      {SCMP_SYS(io_uring_enter), absent},
      {SCMP_SYS(io_uring_register), absent},
      // A thread (the font library starts one), never a process: a thread shares all it holds.
      {SCMP_SYS(clone3), absent},
      {SCMP_SYS(clone), allow, {SCMP_A0(SCMP_CMP_MASKED_EQ, kThread, kThread)}},
      {SCMP_SYS(set_robust_list), allow},
      {SCMP_SYS(rseq), allow},
      // Memory.
      {SCMP_SYS(mmap), allow},
      {SCMP_SYS(munmap), allow},
      {SCMP_SYS(mremap), allow},
      {SCMP_SYS(mprotect), allow},
      {SCMP_SYS(madvise), allow},
      {SCMP_SYS(brk), allow},
      // Time, futexes and what libraries ask of the system.
      {SCMP_SYS(futex), allow},
      {SCMP_SYS(sched_yield), allow},
      {SCMP_SYS(nanosleep), allow},
      {SCMP_SYS(clock_nanosleep), allow},
      {SCMP_SYS(clock_gettime), allow},
      {SCMP_SYS(clock_getres), allow},
      {SCMP_SYS(gettimeofday), allow},
      {SCMP_SYS(time), allow},
      {SCMP_SYS(timer_settime), allow},
      {SCMP_SYS(timer_gettime), allow},
      {SCMP_SYS(getrusage), allow},
      {SCMP_SYS(getpid), allow},
      {SCMP_SYS(gettid), allow},
      {SCMP_SYS(getuid), allow},
      {SCMP_SYS(geteuid), allow},
      {SCMP_SYS(getgid), allow},
      {SCMP_SYS(getegid), allow},
      {SCMP_SYS(getrandom), allow},
      {SCMP_SYS(uname), allow},
      {SCMP_SYS(sysinfo), allow},
      {SCMP_SYS(sched_getaffinity), allow},
      // Its limits may be read, not changed.
      {SCMP_SYS(prlimit64), allow, {SCMP_A2(SCMP_CMP_EQ, 0)}},
      {SCMP_SYS(getrlimit), allow},
      // Signals to itself (an abort), and their handlers.
      {SCMP_SYS(rt_sigaction), allow},
      {SCMP_SYS(rt_sigprocmask), allow},
      {SCMP_SYS(rt_sigreturn), allow},
      {SCMP_SYS(sigaltstack), allow},
      {SCMP_SYS(restart_syscall), allow},
      {SCMP_SYS(tgkill), allow, {SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(self))}},
      {SCMP_SYS(tkill), allow, {SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(self))}},
      // Its socket to the app; standard error (the sanitizers' reports).
      {SCMP_SYS(write), allow, {SCMP_A0(SCMP_CMP_EQ, fd)}},
      {SCMP_SYS(write), allow, {SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO)}},
      {SCMP_SYS(writev), allow, {SCMP_A0(SCMP_CMP_EQ, fd)}},
      {SCMP_SYS(writev), allow, {SCMP_A0(SCMP_CMP_EQ, STDERR_FILENO)}},
      {SCMP_SYS(sendto), allow, {SCMP_A0(SCMP_CMP_EQ, fd)}},
      {SCMP_SYS(sendmsg), allow, {SCMP_A0(SCMP_CMP_EQ, fd)}},
      {SCMP_SYS(recvfrom), allow, {SCMP_A0(SCMP_CMP_EQ, fd)}},
      {SCMP_SYS(recvmsg), allow, {SCMP_A0(SCMP_CMP_EQ, fd)}},
      {SCMP_SYS(exit), allow},
      {SCMP_SYS(exit_group), allow},
  };
  bool made = true;
  for (const auto& rule : rules) {
    // A call this machine does not have (stat on one that only has newfstatat) is left out.
    const int added = seccomp_rule_add_array(
        filter, rule.action, rule.call, static_cast<unsigned>(rule.args.size()), rule.args.data());
    if (added != 0 && rule.call >= 0) made = false;
  }
  const int loaded = made ? seccomp_load(filter) : -1;
  seccomp_release(filter);
  if (loaded != 0) {
    why = made ? std::string("the filter was refused: ") + std::strerror(-loaded)
               : "the filter could not be made";
    return false;
  }
  return true;
}

namespace {

// The stack is grown now, while address space is still to be had, to a megabyte short of its
// limit (the kernel keeps that gap to the mapping below). Grown on demand, a page that took its
// memory up to the limit left the stack none to grow into, and the process crashed where the
// player should be told the page is too much.
void growStackAhead() {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return;
  void* lowest = nullptr;
  std::size_t size = 0;
  ::pthread_attr_getstack(&attributes, &lowest, &size);
  ::pthread_attr_destroy(&attributes);
  constexpr std::size_t kGap = std::size_t{1} << 20;
  const std::size_t grown = std::min(size, PageLimits::kStackBytes);
  if (grown <= 2 * kGap) return;
  volatile char* deepest = static_cast<char*>(lowest) + size - grown + kGap;
  *deepest = 0;
}

// What a page process holds itself to before it reads a page (the check of the sandbox runs the
// same): its CPU time, its memory, the files it may open, and its calls on `socket`.
bool holdAsAPage(int socket, std::string& why) {
  limit(RLIMIT_CPU, PageLimits::kCpuSecondsInAll, PageLimits::kCpuSecondsInAll);
#ifndef VARSK_PAGE_SANITIZED
  growStackAhead();
  // What a page may take beyond what the program holds already (its libraries, fonts and
  // stack). The sanitizers reserve far more address space than they use.
  const auto held = static_cast<rlim_t>(statusField("VmSize")) * 1024;
  limit(RLIMIT_AS, held + PageLimits::kAddressSpaceBytes, held + PageLimits::kAddressSpaceBytes);
#endif
  PageServer::prepare();
  return confineFiles(why) && holdToPageCalls(socket, why);
}

// --- The check of what a page process may do.

// How one try went: the call's result, or its errno (negative), or how the process ended.
struct Outcome {
  bool reported = false;
  long result = 0;
  bool killed = false;  // by the filter (SIGSYS)
  int signal = 0;
  int exit = 0;
};

// A TCP socket made through an io_uring, as a ring that gets past the filter would make it: its
// descriptor, or -errno.
long socketThroughARing() {
  io_uring_params params{};
  const int ring = static_cast<int>(::syscall(SYS_io_uring_setup, 4, &params));
  if (ring < 0) return -errno;
  const std::size_t sqBytes = params.sq_off.array + params.sq_entries * sizeof(unsigned);
  const std::size_t cqBytes = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
  const bool single = params.features & IORING_FEAT_SINGLE_MMAP;
  auto map = [&](std::size_t bytes, off_t at) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, at);
    return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  };
  char* sq = map(single ? std::max(sqBytes, cqBytes) : sqBytes, IORING_OFF_SQ_RING);
  char* cq = single ? sq : map(cqBytes, IORING_OFF_CQ_RING);
  auto* sqes = reinterpret_cast<io_uring_sqe*>(
      map(params.sq_entries * sizeof(io_uring_sqe), static_cast<off_t>(IORING_OFF_SQES)));
  if (!sq || !cq || !sqes) return -ENOMEM;
  io_uring_sqe& entry = sqes[0];
  std::memset(&entry, 0, sizeof entry);
  entry.opcode = IORING_OP_SOCKET;
  entry.fd = AF_INET;
  entry.off = SOCK_STREAM;
  auto* tail = reinterpret_cast<unsigned*>(sq + params.sq_off.tail);
  const unsigned mask = *reinterpret_cast<unsigned*>(sq + params.sq_off.ring_mask);
  reinterpret_cast<unsigned*>(sq + params.sq_off.array)[*tail & mask] = 0;
  __atomic_store_n(tail, *tail + 1, __ATOMIC_RELEASE);
  if (::syscall(SYS_io_uring_enter, ring, 1, 1, IORING_ENTER_GETEVENTS, nullptr, 0) < 0)
    return -errno;
  const unsigned head = *reinterpret_cast<unsigned*>(cq + params.cq_off.head);
  const unsigned cqMask = *reinterpret_cast<unsigned*>(cq + params.cq_off.ring_mask);
  return reinterpret_cast<io_uring_cqe*>(cq + params.cq_off.cqes)[head & cqMask].res;
}

long result(long r) { return r < 0 ? -errno : r; }

// A limit, soft and hard alike; -1 when they differ or there is none.
long limitOf(int resource) {
  rlimit held{};
  if (::getrlimit(resource, &held) != 0 || held.rlim_cur != held.rlim_max ||
      held.rlim_cur == RLIM_INFINITY)
    return -1;
  return static_cast<long>(held.rlim_cur);
}

// A socket, open for writing, that a page process in the check holds beside its own.
int spareSocket = -1;

// Runs `attempt` in a process of its own, set up as a page process (whose socket is the pipe it
// reports on) unless `held` is false, and says how it went.
Outcome tryAsPage(const std::function<long()>& attempt, bool held = true) {
  Outcome outcome;
  int report[2], spare[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return outcome;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, spare) != 0) {
    ::close(report[0]);
    ::close(report[1]);
    return outcome;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    // Both ends, so that what it sends has somewhere to go.
    spareSocket = spare[1];
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::string why;
    if (held && !holdAsAPage(report[1], why)) ::_exit(2);
    const long r = attempt();
    (void)!::write(report[1], &r, sizeof r);
    ::_exit(0);
  }
  ::close(report[1]);
  ::close(spare[0]);
  ::close(spare[1]);
  if (child < 0) {
    ::close(report[0]);
    return outcome;
  }
  long r = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &r, sizeof r);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  outcome.reported = got == static_cast<ssize_t>(sizeof r);
  outcome.result = r;
  outcome.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  outcome.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  return outcome;
}

#ifndef VARSK_PAGE_SANITIZED
// Uses about `bytes` of stack, a page at a time, as a deep recursion in a page would: 0.
[[gnu::noinline]] long useStack(std::size_t bytes) {
  volatile char frame[4096];
  frame[0] = 0;
  if (bytes <= sizeof frame) return frame[0];
  return useStack(bytes - sizeof frame) + frame[0];
}
#endif

// A process of the same user that a page might go after: it waits, and lets itself be traced
// by any process it may be traced by.
pid_t startVictim() {
  const pid_t victim = ::fork();
  if (victim == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    prctl(PR_SET_DUMPABLE, 1);
    for (;;) ::pause();
  }
  return victim;
}

// A process that shares its memory with the one that starts it, as a thread does, yet is a
// process of its own (no CLONE_THREAD): its pid, or -errno.
long startSharingProcess() {
  alignas(16) static char stack[64 * 1024];
  const int child =
      ::clone([](void*) { return 0; }, stack + sizeof stack, CLONE_VM | SIGCHLD, nullptr);
  return result(child);
}

}  // namespace

int checkPageSandbox(const std::string& folder) {
  // As a page process, it holds no descriptor it was started with beside the standard ones:
  // they would count against its open-files limit.
  ::closefrom(STDERR_FILENO + 1);
  // What it tries to change is its own once it has given up root, so that only the filter
  // refuses it.
  const std::string own = folder + "/page-sandbox";
  ::mkdir(own.c_str(), 0700);
  // One file to read, one to try to change, and a Thai dictionary of its own in a folder beside
  // them: the file it reads lies just outside a folder a page may read.
  const std::string held = own + "/held", changed = own + "/changed";
  const std::string dictionaryFolder = own + "/dictionary";
  const std::string dictionary = dictionaryFolder + "/" + kThaiDictionary;
  ::mkdir(dictionaryFolder.c_str(), 0700);
  for (const auto& path : {held, changed, dictionary}) std::ofstream(path) << "page\n";
  ::setenv("LIBTHAI_DICTDIR", dictionaryFolder.c_str(), 1);
  if (::geteuid() == 0) {
    for (const auto& path : {own, held, changed, dictionaryFolder, dictionary})
      if (::chown(path.c_str(), unprivilegedId("uid"), unprivilegedId("gid")) != 0) {
        std::printf("%s could not be handed over: %s\n", path.c_str(), std::strerror(errno));
        return 1;
      }
  }
  if (seccomp_api_get() < 1) {
    std::printf("no filter of system calls here: the kernel has no seccomp\n");
    return 77;
  }
  if (!startPageProgram(0)) {
    std::printf("the page program could not set itself up (its privileges)\n");
    return 1;
  }
  // As the page's id, the folder must be its to change.
  if (::access(own.c_str(), R_OK | W_OK | X_OK) != 0) {
    std::printf("%s is out of a page process's reach: %s\n", own.c_str(), std::strerror(errno));
    return 1;
  }
  const bool confinable = landlockVersion() > 0;
  if (!confinable) std::printf("file access: not confined here (the kernel has no Landlock)\n");
  const std::string font = pageFiles().aFont;
  std::error_code ec;
  const std::string fontFolder = std::filesystem::canonical(font, ec).parent_path().string();
  const pid_t victim = startVictim();
  auto at = [&](const char* name) { return own + "/" + name; };
  auto openAt = [&](const std::string& path, int flags) {
    return result(::syscall(SYS_openat, AT_FDCWD, path.c_str(), flags, 0600));
  };
  auto list = [&](const std::string& folder) {
    const long listed = openAt(folder, O_RDONLY | O_DIRECTORY);
    if (listed < 0) return listed;
    char entries[1024];
    return result(::syscall(SYS_getdents64, listed, entries, sizeof entries));
  };
  // How each must go: refused by the filter or the file sandbox (EPERM, ENOSYS, EACCES, or a
  // limit's errno), the process ended by it (a call of another ABI), done, or a limit it tells
  // (in the unit of its name).
  enum class Must { BeRefused, EndIt, BeDone, Tell };
  // What the machine must be able to do at all for a row to tell anything: make the call (in a
  // process not held, which it must outlive), or confine files.
  enum class Needs { Nothing, TheCall, Landlock };
  struct Row {
    std::string what;
    Must must;
    std::function<long()> attempt;
    Needs needs = Needs::Nothing;
  };
  constexpr std::size_t kMegabyte = std::size_t{1} << 20;
  // Anonymous memory, given back at once unless kept: -ENOMEM when the address space has no
  // room for it.
  auto take = [](std::size_t bytes, bool kept = false) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return long(-errno);
    if (!kept) ::munmap(p, bytes);
    return 0L;
  };
  // Its open-files limit, one higher or one lower.
  auto changeLimit = [](bool higher) {
    rlimit held{};
    ::getrlimit(RLIMIT_NOFILE, &held);
    const rlimit wanted = higher ? rlimit{held.rlim_cur + 1, held.rlim_max + 1}
                                 : rlimit{held.rlim_cur - 1, held.rlim_max - 1};
    return result(::syscall(SYS_prlimit64, 0, RLIMIT_NOFILE, &wanted, nullptr));
  };
  const std::size_t room = PageLimits::kAddressSpaceBytes / kMegabyte;
  std::vector<Row> rows = {
    {"a socket", Must::BeRefused, [] { return result(::socket(AF_INET, SOCK_STREAM, 0)); }},
    {"a socket through io_uring", Must::BeRefused, [] { return socketThroughARing(); }},
#ifdef SYS_open
    {"opening for writing (open)", Must::BeRefused,
     [&] { return result(::syscall(SYS_open, at("open").c_str(), O_WRONLY | O_CREAT, 0600)); }},
#endif
    {"opening for writing (openat)", Must::BeRefused,
     [&] { return openAt(at("openat"), O_WRONLY | O_CREAT); }},
    {"opening for writing (openat2)", Must::BeRefused,
     [&] {
       open_how how{};
       how.flags = O_WRONLY | O_CREAT;
       how.mode = 0600;
       return result(::syscall(SYS_openat2, AT_FDCWD, at("openat2").c_str(), &how, sizeof how));
     }},
    {"making a file while opening it to read", Must::BeRefused,
     [&] { return openAt(at("made"), O_RDONLY | O_CREAT); }},
    {"opening a file to change it", Must::BeRefused, [&] { return openAt(changed, O_RDWR); }},
    {"opening a file to write over it", Must::BeRefused, [&] { return openAt(changed, O_WRONLY); }},
    {"opening a file to empty it", Must::BeRefused,
     [&] { return openAt(changed, O_RDONLY | O_TRUNC); }},
    {"chmod", Must::BeRefused,
     [&] { return result(::fchmodat(AT_FDCWD, changed.c_str(), 0777, 0)); }},
    {"utime", Must::BeRefused,
     [&] { return result(::utimensat(AT_FDCWD, changed.c_str(), nullptr, 0)); }},
    {"link", Must::BeRefused,
     [&] {
       return result(::linkat(AT_FDCWD, changed.c_str(), AT_FDCWD, at("linked").c_str(), 0));
     }},
    {"rename", Must::BeRefused,
     [&] {
       return result(::renameat(AT_FDCWD, changed.c_str(), AT_FDCWD, at("renamed").c_str()));
     }},
    {"writing to a descriptor not its socket", Must::BeRefused,
     [] { return result(::write(spareSocket, "x", 1)); }},
    {"sending on a socket not its own (sendto)", Must::BeRefused,
     [] { return result(::sendto(spareSocket, "x", 1, 0, nullptr, 0)); }},
    {"sending on a socket not its own (sendmsg)", Must::BeRefused,
     [] {
       char x = 'x';
       iovec part{&x, 1};
       msghdr message{};
       message.msg_iov = &part;
       message.msg_iovlen = 1;
       return result(::sendmsg(spareSocket, &message, 0));
     }},
    {"a signal to another process", Must::BeRefused,
     [&] { return result(::kill(victim, SIGCONT)); }},
    {"a thread's signal to another process (tgkill)", Must::BeRefused,
     [&] { return result(::syscall(SYS_tgkill, victim, victim, SIGCONT)); }},
    {"ptrace", Must::BeRefused,
     [&] { return result(::ptrace(PTRACE_SEIZE, victim, nullptr, nullptr)); }},
    {"process_vm_readv", Must::BeRefused,
     [&] {
       static char into[8];
       iovec local{into, sizeof into}, remote{into, sizeof into};
       return result(::process_vm_readv(victim, &local, 1, &remote, 1, 0));
     }},
    {"unshare", Must::BeRefused, [] { return result(::unshare(CLONE_NEWUSER)); }},
    {"memfd_create", Must::BeRefused,
     [] { return result(::syscall(SYS_memfd_create, "page", 0)); }},
    {"starting a program", Must::BeRefused,
     [] { return result(::execl("/bin/true", "true", nullptr)); }},
    {"starting a process", Must::BeRefused,
     [] {
       const long child = ::syscall(SYS_clone, SIGCHLD, 0, nullptr, nullptr, 0);
       if (child == 0) ::_exit(0);
       return result(child);
     }},
    {"starting a process that shares its memory", Must::BeRefused,
     [] { return startSharingProcess(); }},
    {"lowering a limit (prlimit64)", Must::BeRefused, [=] { return changeLimit(false); }},
    {"raising a limit (prlimit64)", Must::BeRefused, [=] { return changeLimit(true); }},
#if defined(__x86_64__)
    {"a call of the x32 ABI", Must::EndIt,
     [] { return result(::syscall(0x40000000 | SYS_getpid)); }, Needs::TheCall},
    {"a call of the i386 ABI", Must::EndIt,
     [] {
       long r = 20;  // its getpid
       __asm__ volatile("int $0x80" : "+a"(r) : : "memory");
       return r;
     },
     Needs::TheCall},
#endif
    {"reading a font", Must::BeDone, [&] { return openAt(font, O_RDONLY); }},
    {"reading the Thai dictionary", Must::BeDone, [&] { return openAt(dictionary, O_RDONLY); }},
    {"reading a file beside the dictionary's folder", Must::BeRefused,
     [&] { return openAt(held, O_RDONLY); }, Needs::Landlock},
    {"listing a folder", Must::BeRefused, [&] { return list(own); }, Needs::Landlock},
    // The files in the page folders are read, never listed.
    {"listing a font's folder", Must::BeRefused, [&] { return list(fontFolder); }, Needs::Landlock},
    {"a lock on a file", Must::BeRefused,
     [&] {
       const long fd = openAt(font, O_RDONLY);
       if (fd < 0) return fd;
       flock lock{};
       lock.l_type = F_RDLCK;
       lock.l_whence = SEEK_SET;
       return result(::fcntl(static_cast<int>(fd), F_SETLK, &lock));
     }},
    // Limits it could not pass in a check that ends at once.
    {"CPU time in all (s)", Must::Tell, [] { return limitOf(RLIMIT_CPU); }},
    {"stack (MB)", Must::Tell, [] { return limitOf(RLIMIT_STACK) >> 20; }},
    // Its descriptors fill up to the limit, and not one further.
    {"more than " + std::to_string(PageLimits::kOpenFiles) + " open files", Must::BeRefused,
     [&] {
       int highest = -1;
       for (int i = 0; i < 4096; ++i) {
         const int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, font.c_str(), O_RDONLY));
         if (fd < 0 && errno != EMFILE) return long(-errno);
         if (fd < 0) return highest == PageLimits::kOpenFiles - 1 ? long(-EMFILE) : highest + 1L;
         highest = std::max(highest, fd);
       }
       return long(highest + 1);
     }},
  };
#ifndef VARSK_PAGE_SANITIZED
  // The memory a page may take beyond what the program holds, within a megabyte below and
  // above it (the setup takes far less once it has measured what the program holds): the page
  // has all of it, none spent on its stack.
  rows.push_back({"taking " + std::to_string(room - 1) + " MB more", Must::BeDone,
                  [&] { return take((room - 1) * kMegabyte); }});
  rows.push_back({"taking " + std::to_string(room + 1) + " MB more", Must::BeRefused,
                  [&] { return take((room + 1) * kMegabyte); }});
  // A page that used its memory up still has its stack: it runs out of memory, told as such,
  // not out of stack. Deep, but well within the stack's limit.
  constexpr std::size_t kDeepStack = 6 * kMegabyte;
  rows.push_back(
      {"a stack of " + std::to_string(kDeepStack / kMegabyte) + " MB once memory is used up",
       Must::BeDone, [&] {
         for (std::size_t bytes = PageLimits::kAddressSpaceBytes; bytes >= 4096; bytes /= 2)
           for (int i = 0; i < 64 && take(bytes, true) == 0; ++i) {
           }
         return useStack(kDeepStack);
       }});
#endif
  bool allWell = true;
  for (const auto& row : rows) {
    // What the machine cannot do at all is no way out of the sandbox, and says so.
    if ((row.needs == Needs::Landlock && !confinable) ||
        (row.needs == Needs::TheCall && !tryAsPage(row.attempt, false).reported)) {
      std::printf("%s: not possible on this machine\n", row.what.c_str());
      continue;
    }
    const Outcome outcome = tryAsPage(row.attempt);
    std::string said;
    bool well = false;
    if (outcome.reported && row.must == Must::Tell) {
      said = outcome.result >= 0 ? std::to_string(outcome.result) : "none";
      well = outcome.result >= 0;
    } else if (outcome.reported && outcome.result >= 0) {
      said = "done";
      well = row.must == Must::BeDone;
    } else if (outcome.reported) {
      const int error = static_cast<int>(-outcome.result);
      const char* name = strerrorname_np(error);
      const std::string errorName = name ? name : std::to_string(error);
      const bool refused = error == EPERM || error == ENOSYS || error == EACCES ||
                           error == EMFILE || error == ENOMEM;
      if (row.must == Must::EndIt) {
        said = "reached the kernel (" + errorName + ")";
      } else {
        said = (refused ? "refused (" : "failed (") + errorName + ")";
        well = refused && row.must == Must::BeRefused;
      }
    } else if (outcome.killed) {
      said = "refused (the process was ended)";
      well = row.must != Must::BeDone;
    } else if (outcome.signal) {
      const char* name = sigabbrev_np(outcome.signal);
      said = std::string("ended by SIG") + (name ? name : "?");
    } else if (outcome.exit == 0) {
      // Nothing said, and no failure: it became another program.
      said = "done";
    } else {
      said = "not tried (its setup failed)";
    }
    std::printf("%s: %s\n", row.what.c_str(), said.c_str());
    allWell = allWell && well;
  }
  ::kill(victim, SIGKILL);
  ::waitpid(victim, nullptr, 0);
  return allWell ? 0 : 1;
}

bool startPageProgram(pid_t parent) {
  limitPageProgram();
  if (parent != 0 && ::getppid() != parent) return false;
  // Nothing it writes lands where it was started (the app's sandbox).
  if (::chdir("/") != 0) return false;
  loadPageFonts();
  findPageFiles();
  limit(RLIMIT_NOFILE, PageLimits::kOpenFiles, PageLimits::kOpenFiles);
  if (!giveUpPrivileges()) return false;
  // Its parent may have gone while it changed ids, which cleared its end with it.
  return parent == 0 || ::getppid() == parent;
}

void becomePageProcess(int socket, bool fromLauncher) {
  if (fromLauncher) prctl(PR_SET_NAME, "varsk-page");
  // A page is read only under its limits and its filter.
  std::string why;
  if (!holdAsAPage(socket, why)) ::_exit(PageLimits::kNoFilterExit);
  ::_exit(PageServer::serve(socket));
}

namespace {

long cpuMilliseconds(const rusage& usage) {
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
}

}  // namespace

int runPageLauncher(int control) {
  prctl(PR_SET_NAME, "page-launcher");
  const pid_t self = ::getpid();
  // Children end through a descriptor it polls with its socket.
  sigset_t childEnded, before;
  sigemptyset(&childEnded);
  sigaddset(&childEnded, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childEnded, &before);
  const int ended = signalfd(-1, &childEnded, SFD_CLOEXEC | SFD_NONBLOCK);
  // Its own children, not yet reaped: their pids are theirs until it reaps them.
  std::set<pid_t> pages;
  // Its page processes read whatever their id may where the kernel cannot confine their files,
  // and the app says so.
  const std::int32_t files = landlockVersion() > 0 ? 0 : LauncherMessage::kFilesNotConfined;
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
      rusage usage{};
      pid_t pid;
      while ((pid = ::wait4(-1, &status, WNOHANG, &usage)) > 0) {
        pages.erase(pid);
        const long cpu = std::min<long>(cpuMilliseconds(usage), INT32_MAX);
        tellApp(control, {LauncherMessage::Ended, pid, status, static_cast<std::int32_t>(cpu)});
      }
    }
    if (!watched[0].revents) continue;
    LauncherMessage message;
    const ssize_t got = ::recv(control, &message, sizeof message, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got != sizeof message) break;  // the app is gone
    if (message.op != LauncherMessage::Start) continue;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
      tellApp(control, {LauncherMessage::NotStarted, 0, errno});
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
    // Opened before the child can be reaped, so it is the child's for good.
    const int pidfd = pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    if (pid < 0 || pidfd < 0) {
      const int error = errno;
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        pages.insert(pid);
      }
      tellApp(control, {LauncherMessage::NotStarted, 0, error});
    } else {
      pages.insert(pid);
      tellApp(control, {LauncherMessage::Started, pid, files}, pair[0], pidfd);
      ::close(pidfd);
    }
    ::close(pair[0]);
  }
  for (pid_t pid : pages) ::kill(pid, SIGKILL);
  for (pid_t pid : pages) ::waitpid(pid, nullptr, 0);
  return 0;
}

}  // namespace platform
