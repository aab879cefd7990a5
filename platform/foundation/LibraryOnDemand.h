#pragma once

#include <mutex>

namespace platform {

// A shared library opened the first time one of its functions is called, not when the program
// starts: a library such as libcurl brings two dozen others with it, and the dynamic loader
// maps and binds every one before main. A program that never sends a request (`--help`, a
// start that shows the guide) then never pays for them.
class LibraryOnDemand {
 public:
  // `soname` as the dynamic loader finds it ("libcurl.so.4"). Holds no resource until used.
  explicit constexpr LibraryOnDemand(const char* soname) : soname_(soname) {}
  LibraryOnDemand(const LibraryOnDemand&) = delete;
  LibraryOnDemand& operator=(const LibraryOnDemand&) = delete;

  // The address of the library's function `name`. A library or function that cannot be found
  // ends the program with the loader's reason, as a missing library did at start before.
  void* function(const char* name);

 private:
  const char* soname_;
  std::once_flag opened_;
  void* handle_ = nullptr;
};

namespace ondemand {
template <typename>
struct ReturnOf;
template <typename R, typename... A>
struct ReturnOf<R (*)(A...)> {
  using type = R;
};
}  // namespace ondemand

}  // namespace platform

// Defines the C function `name`, declared by the library's own header, as a call through
// `library` (a LibraryOnDemand): `params` and `args` as in
// VARSK_ON_DEMAND(curlLibrary, curl_easy_perform, (CURL * easy), (easy)). Used in the scope
// the header declares the function in; a signature that differs from the header's does not
// compile. The name is parenthesised so that a library's function-like macro of the same name
// (curl's type checks) is not expanded. Hidden, so that a library the program also loads
// for itself (libssl's libcrypto) keeps calling its own.
#define VARSK_ON_DEMAND(library, name, params, args)                                       \
  extern "C" __attribute__((visibility("hidden")))                                         \
  platform::ondemand::ReturnOf<decltype(&name)>::type(name) params {                       \
    static const auto real = reinterpret_cast<decltype(&name)>((library).function(#name)); \
    return real args;                                                                      \
  }
