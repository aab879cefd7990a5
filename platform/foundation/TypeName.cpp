#include "platform/foundation/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace platform {

namespace {

std::string demangledWithoutNamespaces(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // The last "::" outside template arguments starts the name.
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<') ++depth;
    if (name[i] == '>') --depth;
    if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
  }
  return name.substr(start);
}

}  // namespace

std::string unqualifiedTypeName(const std::type_info& type) {
  // Screens are described often; each type is demangled once per thread.
  thread_local std::unordered_map<std::type_index, std::string> names;
  auto [it, added] = names.try_emplace(std::type_index(type));
  if (added) it->second = demangledWithoutNamespaces(type);
  return it->second;
}

}  // namespace platform
