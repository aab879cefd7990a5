#pragma once

#include <string>
#include <typeinfo>

namespace platform {

// The type's own name as written in its source, without namespaces ("LoginVC" for
// varsk::LoginVC), so that a class is known by its name wherever it is shown or looked up.
std::string unqualifiedTypeName(const std::type_info& type);

}  // namespace platform
