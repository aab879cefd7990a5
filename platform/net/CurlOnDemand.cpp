// libcurl's functions, loaded with the library on the first call: libcurl needs two dozen
// other libraries (TLS, LDAP, SSH, Kerberos...), which a program that sends no request would
// otherwise load and bind at every start. A new libcurl call adds its line here.
#include <cstdarg>

#include <curl/curl.h>

#include "platform/foundation/LibraryOnDemand.h"

namespace {

platform::LibraryOnDemand curlLibrary("libcurl.so.4");

}  // namespace

VARSK_ON_DEMAND(curlLibrary, curl_mime_init, (CURL * easy), (easy))
VARSK_ON_DEMAND(curlLibrary, curl_mime_free, (curl_mime * mime), (mime))
VARSK_ON_DEMAND(curlLibrary, curl_mime_addpart, (curl_mime * mime), (mime))
VARSK_ON_DEMAND(curlLibrary, curl_mime_name, (curl_mimepart * part, const char* name), (part, name))
VARSK_ON_DEMAND(curlLibrary, curl_mime_filename, (curl_mimepart * part, const char* filename),
                (part, filename))
VARSK_ON_DEMAND(curlLibrary, curl_mime_type, (curl_mimepart * part, const char* mimetype),
                (part, mimetype))
VARSK_ON_DEMAND(curlLibrary, curl_mime_data,
                (curl_mimepart * part, const char* data, size_t datasize), (part, data, datasize))
VARSK_ON_DEMAND(curlLibrary, curl_free, (void* p), (p))
VARSK_ON_DEMAND(curlLibrary, curl_global_init, (long flags), (flags))
VARSK_ON_DEMAND(curlLibrary, curl_global_cleanup, (void), ())
VARSK_ON_DEMAND(curlLibrary, curl_slist_append, (struct curl_slist * list, const char* data),
                (list, data))
VARSK_ON_DEMAND(curlLibrary, curl_slist_free_all, (struct curl_slist * list), (list))
VARSK_ON_DEMAND(curlLibrary, curl_easy_strerror, (CURLcode code), (code))
VARSK_ON_DEMAND(curlLibrary, curl_easy_init, (void), ())
VARSK_ON_DEMAND(curlLibrary, curl_easy_perform, (CURL * curl), (curl))
VARSK_ON_DEMAND(curlLibrary, curl_easy_cleanup, (CURL * curl), (curl))
VARSK_ON_DEMAND(curlLibrary, curl_multi_init, (void), ())
VARSK_ON_DEMAND(curlLibrary, curl_multi_add_handle, (CURLM * multi_handle, CURL* curl_handle),
                (multi_handle, curl_handle))
VARSK_ON_DEMAND(curlLibrary, curl_multi_remove_handle, (CURLM * multi_handle, CURL* curl_handle),
                (multi_handle, curl_handle))
VARSK_ON_DEMAND(curlLibrary, curl_multi_poll,
                (CURLM * multi_handle, struct curl_waitfd extra_fds[], unsigned int extra_nfds,
                 int timeout_ms, int* ret),
                (multi_handle, extra_fds, extra_nfds, timeout_ms, ret))
VARSK_ON_DEMAND(curlLibrary, curl_multi_perform, (CURLM * multi_handle, int* running_handles),
                (multi_handle, running_handles))
VARSK_ON_DEMAND(curlLibrary, curl_multi_cleanup, (CURLM * multi_handle), (multi_handle))
VARSK_ON_DEMAND(curlLibrary, curl_multi_info_read, (CURLM * multi_handle, int* msgs_in_queue),
                (multi_handle, msgs_in_queue))
VARSK_ON_DEMAND(curlLibrary, curl_multi_socket_action,
                (CURLM * multi_handle, curl_socket_t s, int ev_bitmask, int* running_handles),
                (multi_handle, s, ev_bitmask, running_handles))
VARSK_ON_DEMAND(curlLibrary, curl_url, (void), ())
VARSK_ON_DEMAND(curlLibrary, curl_url_cleanup, (CURLU * handle), (handle))
VARSK_ON_DEMAND(curlLibrary, curl_url_get,
                (CURLU * handle, CURLUPart what, char** part, unsigned int flags),
                (handle, what, part, flags))
VARSK_ON_DEMAND(curlLibrary, curl_url_set,
                (CURLU * handle, CURLUPart what, const char* part, unsigned int flags),
                (handle, what, part, flags))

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
