#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <asio/execution_context.hpp>
#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>

#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/net/HttpFormat.h"
#include "platform/net/Network.h"

namespace platform {

namespace {

constexpr const char* kCancelled = "cancelled";
constexpr const char* kTimedOut = "The request timed out.";
constexpr const char* kCouldNotStart = "could not start the request";
// A phone's URL loading keeps a handful of connections per host and queues the rest.
constexpr long kMaxConnectionsPerHost = 6;
// Connections kept for reuse, over all hosts. Without a number of its own curl keeps four per
// request in flight, so the last replies of a burst would close the connections the next burst
// opens again.
constexpr long kMaxKeptConnections = 32;
constexpr long kMaxRedirects = 16;
// What a phone's HTTP stack offers.
constexpr const char* kAcceptEncoding = "gzip, deflate";
// Finished easy handles kept for the next requests, as many as a burst of requests in flight
// takes: a new handle costs its allocations and its set-up, a kept one only the options of
// the next request.
constexpr std::size_t kIdleHandles = 256;
// The room of a few small replies whose callbacks have run is kept for the next replies, as a
// program that reads each reply into the same buffers keeps it.
constexpr std::size_t kSpareRooms = 8;
constexpr std::size_t kSpareBodyBytes = 16 * 1024;
constexpr int kMaxKicksInPlace = 4;

using Steady = std::chrono::steady_clock;
using HeaderFields = std::vector<std::pair<std::string, std::string>>;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;
using MimePtr = std::unique_ptr<curl_mime, MimeDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;

// The texts a phone's URL loading gives for the failures an app meets.
std::string describe(CURLcode code, const std::string& detail) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return kTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
      return "A server with the specified hostname could not be found.";
    case CURLE_COULDNT_CONNECT:
      return "Could not connect to the server.";
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return "The network connection was lost.";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "unsupported URL";
    case CURLE_TOO_MANY_REDIRECTS:
      return "too many HTTP redirects";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
      return "An SSL error has occurred and a secure connection to the server cannot be made.";
    default:
      return detail.empty() ? std::string(curl_easy_strerror(code)) : detail;
  }
}

bool hasHeader(const HttpRequest& request, std::string_view name) {
  for (const auto& header : request.headers)
    if (sameIgnoringCase(header.first, name)) return true;
  return false;
}

// One request from send() until its callback runs, with its easy handle, which points back at
// it. A finished one is kept with its handle for a later request (see recycle). The easy
// handle is declared last so that it goes first, before the header list and the multipart
// body it points at.
struct Transfer {
  std::uint64_t id = 0;
  HttpClient::Callback callback;
  std::shared_ptr<Timer> timer;  // the time-out on the platform clock
  bool added = false;            // to the multi handle
  // The address as set on the handle: the reply's own when no redirect changed it.
  std::string url;
  // A POST's form, which curl reads in place until the transfer ends; its room serves the
  // next requests on the handle.
  std::string postBody;
  // The method as set on the handle, and for a POST where and how long its form is.
  std::optional<HttpRequest::Method> method;
  const char* postFieldsSet = nullptr;
  std::size_t postSizeSet = 0;
  // The header list set on the handle, and what it was made of: the next request with the
  // same headers sends it again as it stands.
  SlistPtr headers;
  std::optional<HttpRequest::Method> headersMethod;
  std::vector<std::pair<std::string, std::string>> headersMadeOf;
  long timeoutMs = -1;  // as set on the handle
  MimePtr mime;
  std::string body;
  std::size_t bodyLimit = 0;
  bool bodyTooLarge = false;
  std::size_t headerBytes = 0;  // of the reply being read, from its status line on
  bool headerTooLarge = false;
  HeaderFields responseHeaders;
  char error[CURL_ERROR_SIZE] = {};
  EasyPtr easy;
};

// curl hands the body over decoded, a buffer at a time, so a compressed reply is stopped as
// soon as what it inflates to passes the limit.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string& body = transfer->body;
  const std::size_t length = size * count;
  if (length > transfer->bodyLimit - body.size()) {
    transfer->bodyTooLarge = true;
    return 0;
  }
  // Grows by doubling as append would, but never past the limit.
  if (body.size() + length > body.capacity())
    body.reserve(
        std::min(transfer->bodyLimit, std::max(body.size() + length, 2 * body.capacity())));
  body.append(data, length);
  return length;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  std::string_view line(data, length);
  const bool statusLine = line.size() >= 5 && line.compare(0, 5, "HTTP/") == 0;
  // Each reply of a redirect chain has the limit to itself: only the last one's fields are
  // kept. A reply past it stops there, holding no more than the limit.
  transfer->headerBytes = (statusLine ? 0 : transfer->headerBytes) + length;
  if (transfer->headerBytes > HttpClient::kMaxHeaderBytes) {
    transfer->headerTooLarge = true;
    return 0;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (statusLine) {
    // A new status line: a redirect or an interim reply came before; keep the last one only.
    transfer->responseHeaders.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
    auto& headers = transfer->responseHeaders;
    // The list goes with each reply: room for a usual reply's fields at once.
    if (headers.capacity() == 0) headers.reserve(8);
    headers.emplace_back(line.substr(0, colon), value);
  }
  return length;
}

// Fills `result` where it waits in the queue of finished transfers, rather than building a
// reply and moving it there.
void readResult(CURL* easy, CURLcode code, Transfer& transfer, HttpResult& result) {
  if (code != CURLE_OK) {
    result.error = transfer.bodyTooLarge     ? HttpClient::bodyTooLargeError(transfer.bodyLimit)
                   : transfer.headerTooLarge ? HttpClient::headerTooLargeError()
                                             : describe(code, transfer.error);
    return;
  }
  HttpResponse& response = result.response.emplace();
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
  char* url = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
    if (transfer.url == url)
      response.url = std::move(transfer.url);
    else
      response.url = url;
  }
  char* type = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) {
    auto parsed = parseContentType(type);
    response.contentType = std::move(parsed.mediaType);
    response.charset = std::move(parsed.charset);
  }
  response.headers = std::move(transfer.responseHeaders);
  response.body = std::move(transfer.body);
}

// Lets clients know when the io_context they watch curl's sockets with is going away (a test
// throwing the main loop away), so that they let go of its descriptors and timer while the
// context can still take them back.
class LoopTeardown : public asio::execution_context::service {
 public:
  static asio::execution_context::id id;
  explicit LoopTeardown(asio::execution_context& context)
      : asio::execution_context::service(context) {}

  void add(std::function<void()>* listener) { listeners_.insert(listener); }
  void remove(std::function<void()>* listener) { listeners_.erase(listener); }

 private:
  void shutdown() override {
    auto listeners = std::move(listeners_);
    listeners_.clear();
    for (auto* listener : listeners) (*listener)();
  }

  std::unordered_set<std::function<void()>*> listeners_;
};

asio::execution_context::id LoopTeardown::id;

}  // namespace

// Everything the client keeps, shared with the handlers it gives the loop, which hold it
// weakly. Main thread only.
struct HttpClient::Impl {
  struct State;

  // One of curl's sockets in the client's epoll set. A socket stays in the set, with what it
  // was last watched for, after curl stops watching it (CURL_POLL_REMOVE), so that a kept
  // connection taken up again costs no system call; it leaves the set when it wakes the
  // client unwanted (the server closed an idle connection) or when curl closes it.
  struct Socket {
    int what = CURL_POLL_NONE;  // what curl wants now
    std::uint32_t events = 0;   // what the set watches it for; 0: not in the set
    bool inSet() const { return events != 0; }
  };

  struct State : std::enable_shared_from_this<State> {
    MultiPtr multi;
    // Every request whose callback has not run, in the order sent, which is the order of their
    // ids: a client going away answers them in that order. Found by halves; replies mostly come
    // in the order sent, so most leave from the front, which costs nothing to close up, and
    // no request costs a tree's node.
    std::deque<std::unique_ptr<Transfer>> transfers;
    std::uint64_t nextId = 0;
    // One claim on real time for every transfer curl has, rather than one each.
    std::size_t withCurl = 0;
    RunLoop::RealWait reply;
    // Sent as a header of the request's list: curl would format its own line anew on every
    // request.
    std::string userAgentHeader = "User-Agent: VarskBox/" + Device::appShortVersion();
    bool closed = false;

    // The loop the client is attached to, from its first request until it goes.
    asio::io_context* io = nullptr;
    LoopTeardown* teardown = nullptr;
    std::function<void()> onTeardown;
    std::optional<asio::steady_timer> curlTimer;
    std::optional<Steady::time_point> timerWanted;
    std::optional<Steady::time_point> timerArmed;
    bool kickPosted = false;
    bool kickWanted = false;
    bool driving = false;
    bool deliverPosted = false;
    std::vector<std::pair<std::uint64_t, HttpResult>> finished;
    bool detaching = false;
    // curl's sockets are watched through one level-triggered epoll set of the client's own,
    // which the loop watches as one descriptor: a socket is registered once, not on every
    // wait, and one wake-up serves every socket that is ready.
    int epollFd = -1;
    std::optional<asio::posix::stream_descriptor> epollWatch;
    bool epollArmed = false;
    std::unordered_map<curl_socket_t, Socket> sockets;
    std::size_t inSet = 0;   // sockets in the set
    std::size_t wanted = 0;  // sockets curl waits on
    std::vector<std::unique_ptr<Transfer>> idleTransfers;
    struct Room {
      std::string body;
      HeaderFields headers;
    };
    std::vector<Room> spareRooms;
    std::array<std::size_t, 3> bodyLimits{HttpClient::kDefaultServiceReplyLimit,
                                          HttpClient::kDefaultPictureLimit,
                                          HttpClient::kDefaultPageLimit};

    State() {
      epollFd = epoll_create1(EPOLL_CLOEXEC);
      onTeardown = [this] { detach(); };
    }

    // curl is set up for the first request, not with the client: libcurl is loaded when
    // first called, and a program that sends nothing (a start that shows the guide) never
    // loads it.
    static void initCurl() {
      static std::once_flag once;
      std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    CURLM* multiHandle() {
      if (!multi && !closed) {
        initCurl();
        multi.reset(curl_multi_init());
        curl_multi_setopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
        curl_multi_setopt(multi.get(), CURLMOPT_MAXCONNECTS, kMaxKeptConnections);
        curl_multi_setopt(multi.get(), CURLMOPT_SOCKETFUNCTION, onSocket);
        curl_multi_setopt(multi.get(), CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi.get(), CURLMOPT_TIMERFUNCTION, onTimer);
        curl_multi_setopt(multi.get(), CURLMOPT_TIMERDATA, this);
      }
      return multi.get();
    }

    ~State() {
      close();
      if (epollFd >= 0) ::close(epollFd);
    }

    void attach() {
      if (io) return;
      io = &RunLoop::main().io();
      curlTimer.emplace(*io);
      // Made before the teardown service, so that the context's descriptor service exists
      // first and is shut down after it, while the set's descriptor can still be released.
      epollWatch.emplace(*io);
      if (epollFd >= 0) {
        std::error_code ignored;
        epollWatch->assign(epollFd, ignored);
      }
      teardown = &asio::use_service<LoopTeardown>(static_cast<asio::execution_context&>(*io));
      teardown->add(&onTeardown);
    }

    // The loop is going: requests in flight go with it, unanswered, like its timers.
    void detach() {
      if (!io) return;
      detaching = true;
      auto dropped = std::move(transfers);
      transfers.clear();
      for (auto& transfer : dropped) release(*transfer);
      dropped.clear();
      letGoOfLoop();
      detaching = false;
    }

    void letGoOfLoop() {
      // The set and its sockets stay with curl's kept connections; only the loop's watch on
      // it goes, and the pending wait with it.
      if (epollWatch && epollWatch->is_open()) epollWatch->release();
      epollWatch.reset();
      epollArmed = false;
      curlTimer.reset();
      timerWanted.reset();
      timerArmed.reset();
      kickPosted = kickWanted = driving = deliverPosted = false;
      finished.clear();
      if (teardown) teardown->remove(&onTeardown);
      teardown = nullptr;
      io = nullptr;
    }

    // The client is going: what is in flight is answered "cancelled" on a later turn.
    void close() {
      if (closed) return;
      closed = true;
      auto pending = std::move(transfers);
      transfers.clear();
      for (auto& transfer : pending) {
        release(*transfer);
        if (!transfer->callback) continue;
        dispatchMain([callback = std::move(transfer->callback)] {
          callback(HttpResult{std::nullopt, kCancelled});
        });
      }
      pending.clear();
      idleTransfers.clear();
      spareRooms.clear();
      letGoOfLoop();
      if (multi) {
        curl_multi_setopt(multi.get(), CURLMOPT_SOCKETFUNCTION, nullptr);
        curl_multi_setopt(multi.get(), CURLMOPT_TIMERFUNCTION, nullptr);
      }
      multi.reset();
    }

    // Takes the transfer out of curl and stops its time-out.
    void release(Transfer& transfer) {
      if (transfer.timer) transfer.timer->invalidate();
      transfer.timer.reset();
      if (!transfer.added) return;
      curl_multi_remove_handle(multi.get(), transfer.easy.get());
      transfer.added = false;
      if (--withCurl == 0) reply.reset();
    }

    // Hands the transfer to curl; false when curl refuses it.
    bool add(Transfer& transfer) {
      if (curl_multi_add_handle(multiHandle(), transfer.easy.get()) != CURLM_OK) return false;
      transfer.added = true;
      if (withCurl++ == 0) reply = RunLoop::main().awaitReal();
      return true;
    }

    std::deque<std::unique_ptr<Transfer>>::iterator find(std::uint64_t id) {
      // Most often the oldest: looked at before a search by halves.
      if (!transfers.empty() && transfers.front()->id == id) return transfers.begin();
      auto it = std::lower_bound(transfers.begin(), transfers.end(), id,
                                 [](const std::unique_ptr<Transfer>& transfer, std::uint64_t key) {
                                   return transfer->id < key;
                                 });
      return it != transfers.end() && (*it)->id == id ? it : transfers.end();
    }

    // Whoever comes first (reply, failure, time-out, cancel) takes the transfer's callback;
    // later comers find nothing (an empty callback).
    HttpClient::Callback take(std::uint64_t id) {
      auto it = find(id);
      if (it == transfers.end()) return nullptr;
      auto transfer = std::move(*it);
      transfers.erase(it);
      release(*transfer);
      auto callback = std::move(transfer->callback);
      recycle(std::move(transfer));
      return callback;
    }

    // Keeps a finished transfer's handle, with the options every request shares and those
    // bound to the transfer, for the next request, which sets each of its own again
    // (prepare): nothing of this one carries over.
    void recycle(std::unique_ptr<Transfer> transfer) {
      if (!transfer->easy || idleTransfers.size() >= kIdleHandles || closed) return;
      transfer->id = 0;
      transfer->callback = nullptr;
      transfer->mime.reset();
      // A body that failed is still here; one that arrived went with its reply.
      transfer->body = std::string();
      transfer->bodyTooLarge = false;
      transfer->headerBytes = 0;
      transfer->headerTooLarge = false;
      transfer->postBody.clear();
      transfer->responseHeaders.clear();
      transfer->error[0] = '\0';
      idleTransfers.push_back(std::move(transfer));
    }

    std::unique_ptr<Transfer> newTransfer() {
      auto transfer = takeIdleTransfer();
      // An empty text still has its inner room; a transfer that already has more keeps it.
      if (!spareRooms.empty() && transfer->body.capacity() <= std::string().capacity()) {
        transfer->body = std::move(spareRooms.back().body);
        transfer->responseHeaders = std::move(spareRooms.back().headers);
        spareRooms.pop_back();
      }
      return transfer;
    }

    std::unique_ptr<Transfer> takeIdleTransfer() {
      if (!idleTransfers.empty()) {
        auto transfer = std::move(idleTransfers.back());
        idleTransfers.pop_back();
        return transfer;
      }
      auto transfer = std::make_unique<Transfer>();
      initCurl();
      transfer->easy.reset(curl_easy_init());
      if (CURL* easy = transfer->easy.get()) {
        setShared(easy);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
      }
      return transfer;
    }

    // What every request sets alike, once per handle.
    void setShared(CURL* easy) {
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
      curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, kAcceptEncoding);
      curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
      curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
      curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, onClose);
      curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    }

    void failLater(std::uint64_t id, std::string error) {
      dispatchMain([weak = weak_from_this(), id, error = std::move(error)] {
        auto self = weak.lock();
        if (!self) return;
        if (auto callback = self->take(id)) callback(HttpResult{std::nullopt, error});
      });
    }

    // Called by curl inside curl_multi_add_handle, _remove_handle and _socket_action, so they
    // only record what to watch and when to come back; the work happens on later turns.
    static int onSocket(CURL*, curl_socket_t fd, int what, void* user, void*) {
      static_cast<State*>(user)->watch(fd, what);
      return 0;
    }

    static int onClose(void* user, curl_socket_t fd) {
      static_cast<State*>(user)->forget(fd);
      return ::close(fd);
    }

    static int onTimer(CURLM*, long timeoutMs, void* user) {
      static_cast<State*>(user)->setTimer(timeoutMs);
      return 0;
    }

    void watch(curl_socket_t fd, int what) {
      if (what == CURL_POLL_REMOVE) {
        if (auto it = sockets.find(fd); it != sockets.end()) setWanted(it->second, CURL_POLL_NONE);
        return;
      }
      Socket& socket = sockets[fd];
      setWanted(socket, what);
      const std::uint32_t events =
          ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
      if (socket.events != events) enter(fd, socket, events);
      armEpoll();
    }

    // Puts the socket in the set, or changes what it is watched for. A socket curl closed
    // without telling (it leaves the set by itself) may come back under its number, and a
    // number the set still holds may come as new: each is taken as it finds the set.
    void enter(curl_socket_t fd, Socket& socket, std::uint32_t events) {
      epoll_event event{};
      event.events = events;
      event.data.fd = fd;
      int op = socket.inSet() ? EPOLL_CTL_MOD : EPOLL_CTL_ADD;
      int result = epoll_ctl(epollFd, op, fd, &event);
      if (result != 0 && (errno == ENOENT || errno == EEXIST)) {
        op = errno == ENOENT ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
        result = epoll_ctl(epollFd, op, fd, &event);
      }
      if (socket.inSet() != (result == 0)) result == 0 ? ++inSet : --inSet;
      socket.events = result == 0 ? events : 0;
    }

    void leave(curl_socket_t fd, Socket& socket) {
      if (socket.inSet()) {
        epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
        --inSet;
      }
      socket.events = 0;
    }

    void setWanted(Socket& socket, int what) {
      if ((socket.what == CURL_POLL_NONE) != (what == CURL_POLL_NONE))
        what == CURL_POLL_NONE ? --wanted : ++wanted;
      socket.what = what;
    }

    void forget(curl_socket_t fd) {
      auto it = sockets.find(fd);
      if (it == sockets.end()) return;
      setWanted(it->second, CURL_POLL_NONE);
      leave(fd, it->second);
      sockets.erase(it);
    }

    // One wait on the set at a time, renewed after each wake-up; Asio re-reads the set's
    // readiness when the wait starts, so a socket still ready is not missed.
    void armEpoll() {
      if (!io || detaching || closed || epollArmed || !epollWatch || !epollWatch->is_open()) return;
      epollArmed = true;
      epollWatch->async_wait(asio::posix::stream_descriptor::wait_read,
                             [self = weak_from_this()](const std::error_code& error) {
                               auto state = self.lock();
                               if (error || !state || state->closed) return;
                               state->epollArmed = false;
                               state->onReady();
                             });
    }

    void onReady() {
      // With one socket in the set the wake-up is its own, for what it is watched for: one
      // system call fewer on the common path of one connection. (Were it an error or a
      // hang-up, curl meets it on reading or writing.)
      if (inSet == 1) {
        auto it = std::find_if(sockets.begin(), sockets.end(), [](const auto& entry) {
          return entry.second.inSet() && entry.second.what != CURL_POLL_NONE;
        });
        if (it != sockets.end()) {
          const curl_socket_t fd = it->first;
          const int flags = ((it->second.what & CURL_POLL_IN) ? CURL_CSELECT_IN : 0) |
                            ((it->second.what & CURL_POLL_OUT) ? CURL_CSELECT_OUT : 0);
          drive([&] { act(fd, flags); });
          deliver();
          rearm();
          return;
        }
      }
      constexpr int kBatch = 64;
      epoll_event ready[kBatch];
      const int count = epoll_wait(epollFd, ready, kBatch, 0);
      drive([&] { actOn(ready, count); });
      deliver();
      rearm();
    }

    // After a wake-up the set is watched again only while curl waits on a socket: renewing the
    // wait costs a system call, which the next request then makes while its reply is on its
    // way rather than this one after its reply came. A kept connection that hangs up meanwhile
    // is found when the set is watched again.
    void rearm() {
      if (wanted > 0) armEpoll();
    }

    void actOn(const epoll_event* ready, int count) {
      for (int i = 0; i < count && !closed; ++i) {
        const curl_socket_t fd = ready[i].data.fd;
        const std::uint32_t events = ready[i].events;
        auto it = sockets.find(fd);
        if (it == sockets.end() || it->second.what == CURL_POLL_NONE) {
          // Nobody waits on it: stop it waking the loop again and again.
          if (it != sockets.end())
            leave(fd, it->second);
          else
            epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
          continue;
        }
        const int what = it->second.what;
        int flags = 0;
        if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) && (what & CURL_POLL_IN))
          flags |= CURL_CSELECT_IN;
        if ((events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) && (what & CURL_POLL_OUT))
          flags |= CURL_CSELECT_OUT;
        if (events & EPOLLERR) flags |= CURL_CSELECT_ERR;
        if (flags) act(fd, flags);
      }
    }

    // curl's one timer. Curl says when it wants to be called; the loop's timer is moved only
    // when that comes sooner than it is set for: going off early costs curl nothing, since the
    // call then waits on, while moving it costs a system call on every finished transfer.
    // "At once" (a transfer added, or a connection freed for a queued one) is answered before
    // the client leaves curl's hands when it is in them (drive), else on the loop's next turn.
    void setTimer(long timeoutMs) {
      if (!io || detaching) return;
      kickWanted = timeoutMs == 0;
      if (timeoutMs < 0) {
        timerWanted.reset();
        return;
      }
      timerWanted = Steady::now() + std::chrono::milliseconds(timeoutMs);
      if (timeoutMs == 0) {
        if (!driving) postKick();
        return;
      }
      if (!timerArmed || *timerArmed > *timerWanted) armTimer(*timerWanted);
    }

    void postKick() {
      if (kickPosted || !io) return;
      kickPosted = true;
      RunLoop::main().post([self = weak_from_this()] {
        auto state = self.lock();
        if (!state || state->closed) return;
        state->kickPosted = false;
        if (!state->kickWanted) return;
        state->drive([&] { state->timeOut(); });
        state->deliver();
      });
    }

    void armTimer(Steady::time_point at) {
      timerArmed = at;
      curlTimer->expires_at(at);
      curlTimer->async_wait([self = weak_from_this()](const std::error_code& error) {
        auto state = self.lock();
        if (error || !state || state->closed) return;
        state->timerArmed.reset();
        state->timeUp();
      });
    }

    void timeUp() {
      if (!timerWanted) return;
      if (*timerWanted > Steady::now()) {
        if (!timerArmed || *timerArmed > *timerWanted) armTimer(*timerWanted);
        return;
      }
      drive([this] { timeOut(); });
      deliver();
    }

    // Tells curl its time is up.
    void timeOut() {
      kickWanted = false;
      const auto due = timerWanted;
      act(CURL_SOCKET_TIMEOUT, 0);
      // A new time came through onTimer; the one curl left alone has been dealt with.
      if (timerWanted == due) timerWanted.reset();
    }

    // Runs `work`, which calls into curl, then answers curl's "at once" in place, a few times
    // at most before leaving the rest to the loop: a turn of the loop each would cost a
    // handler and a system call per request.
    template <class Work>
    void drive(Work&& work) {
      const bool outer = !driving;
      driving = true;
      work();
      for (int round = 0; kickWanted && round < kMaxKicksInPlace; ++round) timeOut();
      if (!outer) return;
      driving = false;
      if (kickWanted) postKick();
    }

    void act(curl_socket_t fd, int events) {
      int running = 0;
      curl_multi_socket_action(multi.get(), fd, events, &running);
    }

    // Takes the transfers curl has finished off its queue, each with its reply read, for
    // deliver() to answer.
    void collect() {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
        auto it = transfer ? find(transfer->id) : transfers.end();
        if (it == transfers.end()) {
          curl_multi_remove_handle(multi.get(), easy);
          continue;
        }
        readResult(easy, code, **it, finished.emplace_back(transfer->id, HttpResult{}).second);
        release(**it);
      }
    }

    // Answers what finished outside the loop's handlers (in send) on a later turn.
    void deliverLater() {
      collect();
      if (finished.empty() || deliverPosted || !io) return;
      deliverPosted = true;
      RunLoop::main().post([self = weak_from_this()] {
        auto state = self.lock();
        if (!state || state->closed) return;
        state->deliverPosted = false;
        state->deliver();
      });
    }

    // The callback had the reply for as long as it ran; a small one's room serves again.
    void keepRoom(HttpResult& result) {
      if (!result.response || closed || spareRooms.size() >= kSpareRooms) return;
      HttpResponse& response = *result.response;
      if (response.body.capacity() > kSpareBodyBytes) return;
      response.body.clear();
      response.headers.clear();
      spareRooms.push_back({std::move(response.body), std::move(response.headers)});
    }

    // Runs the callbacks of the transfers curl has finished. A callback may send, cancel or
    // destroy the client; what is left of the batch is then answered by close().
    void deliver() {
      if (closed) return;
      collect();
      if (finished.empty()) return;
      std::vector<std::pair<std::uint64_t, HttpResult>> done;
      done.swap(finished);
      for (auto& [id, result] : done) {
        if (closed) return;
        if (auto callback = take(id)) {
          callback(result);
          keepRoom(result);
        }
      }
      // Nothing came in meanwhile: the next batch reuses the room.
      if (finished.empty()) {
        done.clear();
        finished.swap(done);
      }
    }
  };

  std::shared_ptr<State> state = std::make_shared<State>();

  ~Impl() { state->close(); }

  // Sets the easy handle up for `request`, whose address and form it takes; false when curl
  // refuses it.
  bool prepare(Transfer& transfer, HttpRequest& request) {
    CURL* easy = transfer.easy.get();
    if (!easy) return false;
    std::string& url = transfer.url;
    url = std::move(request.url);

    switch (request.method) {
      case HttpRequest::Method::Get:
        if (!request.params.empty()) {
          url += url.find('?') == std::string::npos ? '?' : '&';
          appendFormEncoded(url, request.params, request.formSpaces);
        }
        if (transfer.method != request.method) curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        break;
      case HttpRequest::Method::Post:
        // Read in place, not copied: the transfer keeps the form until it ends. The pointer
        // makes the request a POST.
        appendFormEncoded(transfer.postBody, request.params, request.formSpaces);
        if (transfer.method != request.method ||
            transfer.postFieldsSet != transfer.postBody.data() ||
            transfer.postSizeSet != transfer.postBody.size()) {
          curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                           static_cast<curl_off_t>(transfer.postBody.size()));
          curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.postBody.c_str());
          transfer.postFieldsSet = transfer.postBody.data();
          transfer.postSizeSet = transfer.postBody.size();
        }
        break;
      case HttpRequest::Method::Multipart: {
        transfer.mime.reset(curl_mime_init(easy));
        curl_mime* mime = transfer.mime.get();
        for (const auto& [name, value] : request.params) {
          curl_mimepart* part = curl_mime_addpart(mime);
          curl_mime_name(part, name.c_str());
          curl_mime_data(part, value.data(), value.size());
        }
        for (const auto& file : request.files) {
          curl_mimepart* part = curl_mime_addpart(mime);
          curl_mime_name(part, file.fieldName.c_str());
          curl_mime_filename(part, file.fileName.c_str());
          curl_mime_type(
              part, file.mimeType.empty() ? "application/octet-stream" : file.mimeType.c_str());
          curl_mime_data(part, file.bytes.data(), file.bytes.size());
        }
        curl_easy_setopt(easy, CURLOPT_MIMEPOST, mime);
        break;
      }
    }
    transfer.method = request.method;

    // Every option a request sets is set on each request, also to its default, since the
    // handle may come from an earlier request; those that already hold the request's value
    // are left as they are.
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    if (transfer.headersMethod != request.method || transfer.headersMadeOf != request.headers) {
      SlistPtr headers(headerList(request));
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
      transfer.headers = std::move(headers);
      transfer.headersMethod = request.method;
      transfer.headersMadeOf = std::move(request.headers);
    }
    // The platform clock times requests out; libcurl holds the same limit in real time so
    // that a transfer never outlives it when that clock stands still.
    const long timeoutMs = request.timeoutSeconds > 0
                               ? static_cast<long>(std::ceil(request.timeoutSeconds * 1000))
                               : 0L;
    if (transfer.timeoutMs != timeoutMs) {
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
      transfer.timeoutMs = timeoutMs;
    }
    return true;
  }

  curl_slist* headerList(const HttpRequest& request) const {
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
      headers = curl_slist_append(headers, (name + ": " + value).c_str());
    if (!hasHeader(request, "User-Agent"))
      headers = curl_slist_append(headers, state->userAgentHeader.c_str());
    if (request.method == HttpRequest::Method::Post && !hasHeader(request, "Content-Type"))
      headers = curl_slist_append(headers,
                                  "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
    if (request.method != HttpRequest::Method::Get) headers = curl_slist_append(headers, "Expect:");
    return headers;
  }
};

std::string HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (sameIgnoringCase(key, name)) return value;
  return "";
}

HttpClient& HttpClient::shared() {
  static HttpClient client;
  return client;
}

HttpClient::HttpClient() {
  // The main loop must outlive the shared client, which posts to it when it goes.
  RunLoop::main();
  impl_ = std::make_unique<Impl>();
}

HttpClient::~HttpClient() = default;

std::uint64_t HttpClient::send(HttpRequest request, Callback callback) {
  auto& state = *impl_->state;
  state.attach();
  const std::uint64_t id = ++state.nextId;
  Transfer& transfer = *state.transfers.emplace_back(state.newTransfer());
  transfer.id = id;
  transfer.callback = std::move(callback);
  transfer.bodyLimit = bodyLimit(request.purpose);
  if (!Network::isConnected()) {
    state.failLater(id, std::string(Network::kNotConnectedError));
    return id;
  }
  const double timeoutSeconds = request.timeoutSeconds;
  if (!impl_->prepare(transfer, request)) {
    state.failLater(id, kCouldNotStart);
    return id;
  }
  if (timeoutSeconds > 0) {
    // Every way a transfer ends stops its timer (release), so the timer never outlives the
    // client; two words fit the callback without an allocation.
    transfer.timer = Timer::scheduled(timeoutSeconds, false, [state = &state, id](Timer&) {
      if (auto callback = state->take(id)) callback(HttpResult{std::nullopt, kTimedOut});
    });
  }
  // curl answers with "at once", which drive() gives it here: the request is on its way
  // when send returns, and a transfer that fails at once is answered on a later turn.
  bool added = false;
  state.drive([&] { added = state.add(transfer); });
  if (!added) {
    state.failLater(id, kCouldNotStart);
    return id;
  }
  state.deliverLater();
  return id;
}

void HttpClient::cancel(std::uint64_t id) {
  auto callback = impl_->state->take(id);
  if (!callback) return;
  dispatchMain([callback = std::move(callback)] {
    callback(HttpResult{std::nullopt, kCancelled});
  });
}

std::size_t HttpClient::inFlight() const { return impl_->state->transfers.size(); }

void HttpClient::setBodyLimit(HttpPurpose purpose, std::size_t bytes) {
  impl_->state->bodyLimits.at(static_cast<std::size_t>(purpose)) = bytes;
}

std::size_t HttpClient::bodyLimit(HttpPurpose purpose) const {
  return impl_->state->bodyLimits.at(static_cast<std::size_t>(purpose));
}

std::string HttpClient::headerTooLargeError() {
  return "The reply's header is larger than the " + std::to_string(kMaxHeaderBytes) +
         " bytes allowed.";
}

std::string HttpClient::bodyTooLargeError(std::size_t limit) {
  return "The reply is larger than the " + std::to_string(limit) + " bytes allowed.";
}

}  // namespace platform
