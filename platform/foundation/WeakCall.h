#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

// A callable that calls `method` on the object while it lives and does nothing once it has
// gone: handlers that must not keep their screen alive (observers, timers, control actions).
// Extra arguments the caller passes go to the method after the bound ones.
template <typename T, typename Method, typename... Bound>
auto weakCall(const std::shared_ptr<T>& object, Method method, Bound... bound) {
  return [weak = std::weak_ptr<T>(object), method, ... bound = std::move(bound)](auto&&... args) {
    if (auto self = weak.lock()) {
      if constexpr (std::is_invocable_v<Method, T*, const Bound&..., decltype(args)...>) {
        std::invoke(method, self.get(), bound..., std::forward<decltype(args)>(args)...);
      } else {
        // The method does without what the caller hands over (a sender, a notification).
        static_assert(std::is_invocable_v<Method, T*, const Bound&...>,
                      "the method takes neither the caller's arguments nor none of them");
        std::invoke(method, self.get(), bound...);
      }
    }
  };
}

}  // namespace platform
