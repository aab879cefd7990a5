#include "sim/service/PcClientPage.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "sim/HtmlText.h"
#include "sim/HttpServer.h"
#include "sim/QrCodePicture.h"
#include "sim/service/ServiceCodec.h"
#include "sim/service/ServiceInterface.h"

namespace sim {

namespace {

using Json = platform::Json;
using State = ServiceInterface::QrKeyState;

constexpr int kReloadSeconds = 3;

const char* stateName(State state) {
  switch (state) {
    case State::kWaiting:
      return "waiting";
    case State::kApproved:
      return "approved";
    case State::kExpired:
      return "expired";
    case State::kUnknown:
      break;
  }
  return "unknown";
}

// The key a request names, else the client's current one.
std::string keyOf(const HttpRequestView& request, ServiceInterface& service) {
  auto key = request.queryParam("key");
  return key && !key->empty() ? *key : service.pcLoginKey();
}

Json stateOf(ServiceInterface& service, const std::string& key, const std::string& host) {
  Json state = {{"key", key},
                {"text", PcClientPage::codeText(host, key)},
                {"state", stateName(service.qrKeyState(key))}};
  if (auto by = service.qrKeyConfirmedBy(key)) state["account"] = ServiceCodec::accountName(*by);
  return state;
}

// The client's pages look like the platform's other pages.
constexpr const char* kPageStyle =
    "<style>body{font-family:sans-serif;margin:0;padding:16px;background:#f4f4f4;color:#333}"
    "h1{font-size:20px;color:#353a40}#code{display:block;width:180px;height:180px;"
    "border:1px solid #ddd;background:#fff}p{font-size:14px}#state{color:#e84831}"
    "button{font-size:15px;color:#fff;background-color:#353a40;border:none;border-radius:4px;"
    "padding:6px 16px}</style>";

// `host` is the page's own address as the sim was set up, never what a request calls it: the
// code leads phones there.
HttpReply loginPage(ServiceInterface& service, const std::string& host) {
  std::string key = service.pcLoginKey();
  Json state = stateOf(service, key, host);
  std::string status = state.contains("account") ? "已登录：" + platform::jsonText(state, "account")
                                                 : std::string("请使用手机扫描二维码登录");
  std::string body =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"refresh\" content=\"" +
      std::to_string(kReloadSeconds) + "\"><title>Tolven平台 扫码登录</title>" + kPageStyle +
      "</head>\n<body>\n<h1>扫码登录</h1>\n"
      "<img id=\"code\" src=\"" +
      std::string(PcClientPage::kCodePath) + "?key=" + key +
      "\" alt=\"登录二维码\">\n<p id=\"text\">" + escapeHtml(platform::jsonText(state, "text")) +
      "</p>\n<p id=\"state\" data-state=\"" + platform::jsonText(state, "state") + "\">" +
      escapeHtml(status) + "</p>\n<form method=\"post\" action=\"" + PcClientPage::kNewCodePath +
      "\"><input type=\"hidden\" name=\"page\" value=\"1\"><button>刷新二维码</button>"
      "</form>\n</body></html>\n";
  return {.contentType = "text/html; charset=utf-8", .body = std::move(body)};
}

HttpReply codePicture(const HttpRequestView& request, ServiceInterface& service,
                      const std::string& host) {
  std::string key = keyOf(request, service);
  if (service.qrKeyState(key) == State::kUnknown) return HttpReply::text("Not Found", 404);
  std::string bytes = QrCodePicture::png(PcClientPage::codeText(host, key));
  if (bytes.empty()) return HttpReply::text("cannot draw the code", 500);
  return {.contentType = "image/png", .body = std::move(bytes)};
}

HttpReply confirmPage() {
  return {
      .contentType = "text/html; charset=utf-8",
      .body = std::string("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>扫码登录"
                          "</title>") +
              kPageStyle +
              "</head>\n<body><p>请使用手机应用扫描电脑上的二维码完成登录。</p></body></html>\n"};
}

HttpReply queueOperation(const HttpRequestView& request, ServiceInterface& service) {
  auto uid = request.param("uid");
  if (!uid || uid->empty()) return HttpReply::json({{"error", "uid is missing"}}, 400);
  Json operation = Json::object();
  for (const char* name : {"opttitle", "opttext", "options"})
    if (auto value = request.param(name)) operation[name] = *value;
  if (auto timeout = request.param("opttimeout")) {
    auto seconds = platform::jsonInteger(Json(*timeout));
    if (!seconds || *seconds <= 0)
      return HttpReply::json({{"error", "opttimeout must be whole seconds"}}, 400);
    operation["opttimeout"] = *seconds;
  }
  return HttpReply::json(service.queueOperation(*uid, operation));
}

HttpReply operationAnswer(const HttpRequestView& request, ServiceInterface& service) {
  auto uid = request.param("uid").value_or("");
  auto optid = platform::jsonInteger(Json(request.param("optid").value_or("")));
  if (!optid) return HttpReply::json({{"error", "optid is missing"}}, 400);
  Json reply = {{"optid", *optid}, {"answered", false}};
  for (const auto& answer : service.operationAnswers()) {
    if (answer.optid != *optid || (!uid.empty() && answer.userId != uid)) continue;
    reply["answered"] = true;
    reply["optrst"] = answer.optrst;
  }
  return HttpReply::json(reply);
}

}  // namespace

std::string PcClientPage::codeText(const std::string& host, const std::string& key) {
  return "http://" + host + kConfirmPath + "?client=pc&key=" + key;
}

void PcClientPage::mount(HttpServer& server, ServiceInterface& service) {
  ServiceInterface* interface = &service;
  const HttpServer* own = &server;
  server.route("GET", kLoginPath, [interface, own](const HttpRequestView&) {
    return loginPage(*interface, own->authority());
  });
  server.route("GET", kCodePath, [interface, own](const HttpRequestView& r) {
    return codePicture(r, *interface, own->authority());
  });
  server.route("GET", kStatePath, [interface, own](const HttpRequestView& r) {
    return HttpReply::json(stateOf(*interface, keyOf(r, *interface), own->authority()));
  });
  server.route("POST", kNewCodePath, [interface, own](const HttpRequestView& r) {
    Json state = stateOf(*interface, interface->renewPcLoginKey(), own->authority());
    // The page's own button comes back to the page.
    if (r.param("page")) return HttpReply{.status = 303, .headers = {{"Location", kLoginPath}}};
    return HttpReply::json(state);
  });
  server.route("GET", kConfirmPath, [](const HttpRequestView&) { return confirmPage(); });
  server.route("POST", kOperationPath,
               [interface](const HttpRequestView& r) { return queueOperation(r, *interface); });
  server.route("GET", kOperationPath,
               [interface](const HttpRequestView& r) { return operationAnswer(r, *interface); });
}

}  // namespace sim
