/*
 * Lets the console talk to the PC client page over HTTP while looking synchronous: each request
 * runs the main run loop until its result arrives or the time runs out. Every call returns a Reply
 * holding either the body of a 200 answer or an error sentence for the player. object() turns such
 * a Reply into a JSON object, or into an error.
 */
#include "console/PcClient.h"

#include <memory>
#include <utility>

#include "app/service/ServiceSettings.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpFormat.h"
#include "shared/Config.h"
#include "sim/service/PcClientPage.h"

namespace console {

namespace {

PcClient::Reply exchange(platform::HttpRequest request) {
  request.timeoutSeconds = PcClient::kTimeoutSeconds;
  // Shared with the callback, so a result that comes after the loop stopped waiting is written
  // into storage that is still alive.
  auto result = std::make_shared<std::optional<platform::HttpResult>>();
  platform::HttpClient::shared().send(std::move(request),
                                      [result](const platform::HttpResult& r) { *result = r; });
  // Waits one second more than the request's own timeout.
  platform::RunLoop::main().runUntil([result] { return result->has_value(); },
                                     PcClient::kTimeoutSeconds + 1);
  PcClient::Reply reply;
  // Checked in this order: no result in time, a transport failure, a status other than 200 (its
  // body quoted), then success.
  if (!result->has_value()) {
    reply.error = "the PC client did not answer";
  } else if (!(*result)->ok()) {
    reply.error = "the PC client cannot be reached: " + (*result)->error;
  } else if ((*result)->response->status != 200) {
    reply.error = "the PC client answered " + std::to_string((*result)->response->status) + ": " +
                  (*result)->response->body;
  } else {
    reply.body = std::move((*result)->response->body);
  }
  return reply;
}

PcClient::Reply get(const std::string& path, platform::HttpParams params = {}) {
  platform::HttpRequest request;
  request.url = PcClient::baseUrl() + path;
  request.params = std::move(params);
  return exchange(std::move(request));
}

PcClient::Reply post(const std::string& path, platform::HttpParams params = {}) {
  platform::HttpRequest request;
  request.method = platform::HttpRequest::Method::Post;
  request.url = PcClient::baseUrl() + path;
  request.params = std::move(params);
  return exchange(std::move(request));
}

}  // namespace

std::string PcClient::baseUrl() {
  // Read from the shared configuration on each request.
  return varsk::Config::shared().string(varsk::kAdvertHostBaseUrl);
}

PcClient::Reply PcClient::codePicture() { return get(sim::PcClientPage::kCodePath); }

PcClient::Reply PcClient::state() { return get(sim::PcClientPage::kStatePath); }

PcClient::Reply PcClient::newCode() { return post(sim::PcClientPage::kNewCodePath); }

PcClient::Reply PcClient::startOperation(const std::string& uid, const std::string& options) {
  platform::HttpParams params{{"uid", uid}};
  // The options parameter is sent only when it is not empty.
  if (!options.empty()) params.emplace_back("options", options);
  return post(sim::PcClientPage::kOperationPath, std::move(params));
}

PcClient::Reply PcClient::operation(const std::string& uid, long long optid) {
  // The operation id goes as decimal text, e.g. 42 becomes "42".
  return get(sim::PcClientPage::kOperationPath, {{"uid", uid}, {"optid", std::to_string(optid)}});
}

std::optional<platform::Json> PcClient::object(const Reply& reply, std::string& error) {
  // A failed reply passes its own error on unchanged.
  if (!reply) {
    error = reply.error;
    return std::nullopt;
  }
  auto parsed = platform::parseJson(*reply.body);
  // Valid JSON that is not an object, such as an array or a number, is refused as well.
  if (!parsed || !parsed->is_object()) {
    error = "the PC client's answer is not a JSON object";
    return std::nullopt;
  }
  return parsed;
}

}  // namespace console
