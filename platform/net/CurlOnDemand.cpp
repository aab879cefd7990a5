// libcurl's functions, loaded with the library on the first call: libcurl needs two dozen
// other libraries (TLS, LDAP, SSH, Kerberos...), which a program that sends no request would
// otherwise load and bind at every start. The whole public interface is here, so that a new
// call compiles as before.
#include <cstdarg>

#include <curl/curl.h>

#include "platform/foundation/LibraryOnDemand.h"

namespace {

platform::LibraryOnDemand curlLibrary("libcurl.so.4");

}  // namespace

VARSK_ON_DEMAND(curlLibrary, curl_strequal, (const char* s1, const char* s2), (s1, s2))
VARSK_ON_DEMAND(curlLibrary, curl_strnequal, (const char* s1, const char* s2, size_t n),
                (s1, s2, n))
VARSK_ON_DEMAND(curlLibrary, curl_mime_init, (CURL * easy), (easy))
VARSK_ON_DEMAND(curlLibrary, curl_mime_free, (curl_mime * mime), (mime))
VARSK_ON_DEMAND(curlLibrary, curl_mime_addpart, (curl_mime * mime), (mime))
VARSK_ON_DEMAND(curlLibrary, curl_mime_name, (curl_mimepart * part, const char* name), (part, name))
VARSK_ON_DEMAND(curlLibrary, curl_mime_filename, (curl_mimepart * part, const char* filename),
                (part, filename))
VARSK_ON_DEMAND(curlLibrary, curl_mime_type, (curl_mimepart * part, const char* mimetype),
                (part, mimetype))
VARSK_ON_DEMAND(curlLibrary, curl_mime_encoder, (curl_mimepart * part, const char* encoding),
                (part, encoding))
VARSK_ON_DEMAND(curlLibrary, curl_mime_data,
                (curl_mimepart * part, const char* data, size_t datasize), (part, data, datasize))
VARSK_ON_DEMAND(curlLibrary, curl_mime_filedata, (curl_mimepart * part, const char* filename),
                (part, filename))
VARSK_ON_DEMAND(curlLibrary, curl_mime_data_cb,
                (curl_mimepart * part, curl_off_t datasize, curl_read_callback readfunc,
                 curl_seek_callback seekfunc, curl_free_callback freefunc, void* arg),
                (part, datasize, readfunc, seekfunc, freefunc, arg))
VARSK_ON_DEMAND(curlLibrary, curl_mime_subparts, (curl_mimepart * part, curl_mime* subparts),
                (part, subparts))
VARSK_ON_DEMAND(curlLibrary, curl_mime_headers,
                (curl_mimepart * part, struct curl_slist* headers, int take_ownership),
                (part, headers, take_ownership))
VARSK_ON_DEMAND(curlLibrary, curl_getenv, (const char* variable), (variable))
VARSK_ON_DEMAND(curlLibrary, curl_version, (void), ())
VARSK_ON_DEMAND(curlLibrary, curl_easy_escape, (CURL * handle, const char* string, int length),
                (handle, string, length))
VARSK_ON_DEMAND(curlLibrary, curl_escape, (const char* string, int length), (string, length))
VARSK_ON_DEMAND(curlLibrary, curl_easy_unescape,
                (CURL * handle, const char* string, int length, int* outlength),
                (handle, string, length, outlength))
VARSK_ON_DEMAND(curlLibrary, curl_unescape, (const char* string, int length), (string, length))
VARSK_ON_DEMAND(curlLibrary, curl_free, (void* p), (p))
VARSK_ON_DEMAND(curlLibrary, curl_global_init, (long flags), (flags))
VARSK_ON_DEMAND(curlLibrary, curl_global_init_mem,
                (long flags, curl_malloc_callback m, curl_free_callback f, curl_realloc_callback r,
                 curl_strdup_callback s, curl_calloc_callback c),
                (flags, m, f, r, s, c))
VARSK_ON_DEMAND(curlLibrary, curl_global_cleanup, (void), ())
VARSK_ON_DEMAND(curlLibrary, curl_global_sslset,
                (curl_sslbackend id, const char* name, const curl_ssl_backend*** avail),
                (id, name, avail))
VARSK_ON_DEMAND(curlLibrary, curl_slist_append, (struct curl_slist * list, const char* data),
                (list, data))
VARSK_ON_DEMAND(curlLibrary, curl_slist_free_all, (struct curl_slist * list), (list))
VARSK_ON_DEMAND(curlLibrary, curl_getdate, (const char* p, const time_t* unused), (p, unused))
VARSK_ON_DEMAND(curlLibrary, curl_share_init, (void), ())
VARSK_ON_DEMAND(curlLibrary, curl_share_cleanup, (CURLSH * share), (share))
VARSK_ON_DEMAND(curlLibrary, curl_version_info, (CURLversion age), (age))
VARSK_ON_DEMAND(curlLibrary, curl_easy_strerror, (CURLcode code), (code))
VARSK_ON_DEMAND(curlLibrary, curl_share_strerror, (CURLSHcode code), (code))
VARSK_ON_DEMAND(curlLibrary, curl_easy_pause, (CURL * handle, int bitmask), (handle, bitmask))
VARSK_ON_DEMAND(curlLibrary, curl_easy_init, (void), ())
VARSK_ON_DEMAND(curlLibrary, curl_easy_perform, (CURL * curl), (curl))
VARSK_ON_DEMAND(curlLibrary, curl_easy_cleanup, (CURL * curl), (curl))
VARSK_ON_DEMAND(curlLibrary, curl_easy_duphandle, (CURL * curl), (curl))
VARSK_ON_DEMAND(curlLibrary, curl_easy_reset, (CURL * curl), (curl))
VARSK_ON_DEMAND(curlLibrary, curl_easy_recv, (CURL * curl, void* buffer, size_t buflen, size_t* n),
                (curl, buffer, buflen, n))
VARSK_ON_DEMAND(curlLibrary, curl_easy_send,
                (CURL * curl, const void* buffer, size_t buflen, size_t* n),
                (curl, buffer, buflen, n))
VARSK_ON_DEMAND(curlLibrary, curl_easy_upkeep, (CURL * curl), (curl))
VARSK_ON_DEMAND(curlLibrary, curl_multi_init, (void), ())
VARSK_ON_DEMAND(curlLibrary, curl_multi_add_handle, (CURLM * multi_handle, CURL* curl_handle),
                (multi_handle, curl_handle))
VARSK_ON_DEMAND(curlLibrary, curl_multi_remove_handle, (CURLM * multi_handle, CURL* curl_handle),
                (multi_handle, curl_handle))
VARSK_ON_DEMAND(curlLibrary, curl_multi_fdset,
                (CURLM * multi_handle, fd_set* read_fd_set, fd_set* write_fd_set,
                 fd_set* exc_fd_set, int* max_fd),
                (multi_handle, read_fd_set, write_fd_set, exc_fd_set, max_fd))
VARSK_ON_DEMAND(curlLibrary, curl_multi_wait,
                (CURLM * multi_handle, struct curl_waitfd extra_fds[], unsigned int extra_nfds,
                 int timeout_ms, int* ret),
                (multi_handle, extra_fds, extra_nfds, timeout_ms, ret))
VARSK_ON_DEMAND(curlLibrary, curl_multi_poll,
                (CURLM * multi_handle, struct curl_waitfd extra_fds[], unsigned int extra_nfds,
                 int timeout_ms, int* ret),
                (multi_handle, extra_fds, extra_nfds, timeout_ms, ret))
VARSK_ON_DEMAND(curlLibrary, curl_multi_wakeup, (CURLM * multi_handle), (multi_handle))
VARSK_ON_DEMAND(curlLibrary, curl_multi_perform, (CURLM * multi_handle, int* running_handles),
                (multi_handle, running_handles))
VARSK_ON_DEMAND(curlLibrary, curl_multi_cleanup, (CURLM * multi_handle), (multi_handle))
VARSK_ON_DEMAND(curlLibrary, curl_multi_info_read, (CURLM * multi_handle, int* msgs_in_queue),
                (multi_handle, msgs_in_queue))
VARSK_ON_DEMAND(curlLibrary, curl_multi_strerror, (CURLMcode code), (code))
VARSK_ON_DEMAND(curlLibrary, curl_multi_socket_action,
                (CURLM * multi_handle, curl_socket_t s, int ev_bitmask, int* running_handles),
                (multi_handle, s, ev_bitmask, running_handles))
VARSK_ON_DEMAND(curlLibrary, curl_multi_timeout, (CURLM * multi_handle, long* milliseconds),
                (multi_handle, milliseconds))
VARSK_ON_DEMAND(curlLibrary, curl_multi_assign,
                (CURLM * multi_handle, curl_socket_t sockfd, void* sockp),
                (multi_handle, sockfd, sockp))
VARSK_ON_DEMAND(curlLibrary, curl_pushheader_bynum, (struct curl_pushheaders * h, size_t num),
                (h, num))
VARSK_ON_DEMAND(curlLibrary, curl_pushheader_byname,
                (struct curl_pushheaders * h, const char* name), (h, name))
VARSK_ON_DEMAND(curlLibrary, curl_url, (void), ())
VARSK_ON_DEMAND(curlLibrary, curl_url_cleanup, (CURLU * handle), (handle))
VARSK_ON_DEMAND(curlLibrary, curl_url_dup, (CURLU * in), (in))
VARSK_ON_DEMAND(curlLibrary, curl_url_get,
                (CURLU * handle, CURLUPart what, char** part, unsigned int flags),
                (handle, what, part, flags))
VARSK_ON_DEMAND(curlLibrary, curl_url_set,
                (CURLU * handle, CURLUPart what, const char* part, unsigned int flags),
                (handle, what, part, flags))
VARSK_ON_DEMAND(curlLibrary, curl_url_strerror, (CURLUcode code), (code))
VARSK_ON_DEMAND(curlLibrary, curl_easy_header,
                (CURL * easy, const char* name, size_t index, unsigned int origin, int request,
                 struct curl_header** hout),
                (easy, name, index, origin, request, hout))
VARSK_ON_DEMAND(curlLibrary, curl_easy_nextheader,
                (CURL * easy, unsigned int origin, int request, struct curl_header* prev),
                (easy, origin, request, prev))
VARSK_ON_DEMAND(curlLibrary, curl_easy_option_by_name, (const char* name), (name))
VARSK_ON_DEMAND(curlLibrary, curl_easy_option_by_id, (CURLoption id), (id))
VARSK_ON_DEMAND(curlLibrary, curl_easy_option_next, (const struct curl_easyoption* prev), (prev))
VARSK_ON_DEMAND(curlLibrary, curl_ws_recv,
                (CURL * curl, void* buffer, size_t buflen, size_t* recv,
                 struct curl_ws_frame** metap),
                (curl, buffer, buflen, recv, metap))
VARSK_ON_DEMAND(curlLibrary, curl_ws_send,
                (CURL * curl, const void* buffer, size_t buflen, size_t* sent, curl_off_t framesize,
                 unsigned int sendflags),
                (curl, buffer, buflen, sent, framesize, sendflags))
VARSK_ON_DEMAND(curlLibrary, curl_ws_meta, (CURL * curl), (curl))

// The option setters take one argument after the option, whose type curl tells by the range
// the option's number lies in; it is read and passed on as that type. A function pointer
// travels as a pointer, which on this platform has its representation.
namespace {

template <typename Real, typename Handle, typename Option>
auto passOnOption(Real real, Handle handle, Option option, std::va_list args) {
  if (option < CURLOPTTYPE_OBJECTPOINT) return real(handle, option, va_arg(args, long));
  if (option < CURLOPTTYPE_OFF_T) return real(handle, option, va_arg(args, void*));
  if (option < CURLOPTTYPE_BLOB) return real(handle, option, va_arg(args, curl_off_t));
  return real(handle, option, va_arg(args, void*));
}

}  // namespace

extern "C" __attribute__((visibility("hidden")))
CURLcode(curl_easy_setopt)(CURL* curl, CURLoption option, ...) {
  static const auto real =
      reinterpret_cast<decltype(&curl_easy_setopt)>(curlLibrary.function("curl_easy_setopt"));
  std::va_list args;
  va_start(args, option);
  CURLcode result = passOnOption(real, curl, option, args);
  va_end(args);
  return result;
}

extern "C" __attribute__((visibility("hidden")))
CURLMcode(curl_multi_setopt)(CURLM* multi_handle, CURLMoption option, ...) {
  static const auto real =
      reinterpret_cast<decltype(&curl_multi_setopt)>(curlLibrary.function("curl_multi_setopt"));
  std::va_list args;
  va_start(args, option);
  CURLMcode result = passOnOption(real, multi_handle, option, args);
  va_end(args);
  return result;
}

// Every piece of information is written through the one pointer that follows.
extern "C" __attribute__((visibility("hidden")))
CURLcode(curl_easy_getinfo)(CURL* curl, CURLINFO info, ...) {
  static const auto real =
      reinterpret_cast<decltype(&curl_easy_getinfo)>(curlLibrary.function("curl_easy_getinfo"));
  std::va_list args;
  va_start(args, info);
  CURLcode result = real(curl, info, va_arg(args, void*));
  va_end(args);
  return result;
}

// Sharing and unsharing take the kind of data as an int; the rest take pointers.
extern "C" __attribute__((visibility("hidden")))
CURLSHcode(curl_share_setopt)(CURLSH* share, CURLSHoption option, ...) {
  static const auto real =
      reinterpret_cast<decltype(&curl_share_setopt)>(curlLibrary.function("curl_share_setopt"));
  std::va_list args;
  va_start(args, option);
  CURLSHcode result = option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE
                          ? real(share, option, va_arg(args, int))
                          : real(share, option, va_arg(args, void*));
  va_end(args);
  return result;
}
