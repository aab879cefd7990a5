#include "platform/foundation/LibraryOnDemand.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

[[noreturn]] void cannotLoad(const char* what) {
  const char* reason = dlerror();
  std::fprintf(stderr, "cannot load %s: %s\n", what, reason ? reason : "not found");
  std::abort();
}

}  // namespace

void* LibraryOnDemand::function(const char* name) {
  std::call_once(opened_, [this] {
    handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) cannotLoad(soname_);
  });
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) cannotLoad(name);
  return address;
}

}  // namespace platform
