#pragma once

#include <string>
#include <utility>

#include "platform/foundation/Json.h"
#include "sim/service/ServiceMessages.h"

namespace testsupport {

// For `times`: the reply answers every request of the command, not only the next one.
inline constexpr int kEveryTime = -1;

// A scripted envelope of the service interface for a command, `times` times.
inline sim::ScriptedReply envelope(int code, std::string msg = {}, platform::Json content = nullptr,
                                   int times = 1) {
  sim::ScriptedReply reply;
  reply.code = code;
  reply.msg = std::move(msg);
  reply.content = std::move(content);
  reply.times = times;
  return reply;
}

// Replies that never come: the connection drops, also when the client tries again on a new one.
inline sim::ScriptedReply dropped() {
  sim::ScriptedReply reply;
  reply.dropConnection = true;
  return reply;
}

}  // namespace testsupport
