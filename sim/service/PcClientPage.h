#pragma once

#include <string>

namespace sim {

class HttpServer;
class ServiceInterface;

// The PC game client's side of the QR-code login and of the operation confirmations, served
// as pages of the maker's web host over the service interface's state:
//
//   GET  /pc/login           the client's login screen: its code (picture and text) and
//                            whether a phone confirmed it; reloads itself every few seconds
//   GET  /pc/login/code.png  the picture of the current code (?key=K: of that code)
//   GET  /pc/login/state     {"key", "text", "state", "account"} of the current code (?key=K:
//                            of that one); state is waiting, approved, expired or unknown
//   POST /pc/login/new       the client shows a fresh code; answers its state
//   GET  /pc/login/confirm   where the code's address leads a phone without the app
//   POST /pc/operation       the client starts an operation that the player must confirm on
//                            the phone: `uid`, and `opttitle`, `opttext`, `options`,
//                            `opttimeout` where the defaults do not do; answers the queued
//                            message's object
//   GET  /pc/operation       ?uid=U&optid=N: {"optid", "answered", "optrst"}
class PcClientPage {
 public:
  static constexpr const char* kLoginPath = "/pc/login";
  static constexpr const char* kCodePath = "/pc/login/code.png";
  static constexpr const char* kStatePath = "/pc/login/state";
  static constexpr const char* kNewCodePath = "/pc/login/new";
  static constexpr const char* kConfirmPath = "/pc/login/confirm";
  static constexpr const char* kOperationPath = "/pc/operation";

  // The text of the code of a key, as the client on `host` ("127.0.0.1:8381") encodes it: an
  // address of the host whose query ends with "&key=" and the key.
  static std::string codeText(const std::string& host, const std::string& key);

  // Adds the routes to the server; the interface must outlive them.
  static void mount(HttpServer& server, ServiceInterface& service);
};

}  // namespace sim
