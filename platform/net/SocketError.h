#pragma once

#include <string>

namespace platform {

// Why a socket gave up. The description is readable, for logs and failure texts.
struct SocketError {
  enum class Code {
    HostNotFound,
    ConnectTimedOut,
    ConnectionRefused,
    ReadTimedOut,
    WriteTimedOut,
    SendTimedOut,
    ClosedByPeer,
    NotConnected,  // the phone has no network
    Other,
  };
  Code code = Code::Other;
  std::string description;
};

}  // namespace platform
