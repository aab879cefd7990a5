#include "sim/service/ServiceHost.h"

#include <cctype>
#include <exception>

#include "sim/SimAccounts.h"
#include "sim/service/PcClientPage.h"
#include "sim/service/ServiceInterface.h"

namespace sim {

namespace {

constexpr const char* kUploadsPath = "/uploads/*";

std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Query fields first, then the body's; the first of a repeated name counts.
ServiceRequest toServiceRequest(const HttpRequestView& view) {
  ServiceRequest out;
  out.method = view.method;
  out.path = view.path;
  for (const auto& [name, value] : view.query) out.fields.emplace(name, value);
  for (const auto& [name, value] : view.form) out.fields.emplace(name, value);
  for (const auto& file : view.files)
    out.files.push_back({file.fieldName, file.fileName, file.contentType, file.bytes});
  for (const auto& [name, value] : view.headers) out.headers.emplace(lowerCase(name), value);
  out.host = view.host;
  return out;
}

HttpReply toHttpReply(ServiceReply reply) {
  return {.status = reply.status,
          .contentType = std::move(reply.contentType),
          .body = std::move(reply.body),
          .delaySeconds = reply.delaySeconds,
          .dropConnection = reply.dropConnection};
}

}  // namespace

ServiceHost::ServiceHost() = default;

ServiceHost::ServiceHost(Options options) : options_(std::move(options)) {}

ServiceHost::~ServiceHost() { stop(); }

bool ServiceHost::start(std::uint16_t port, const std::filesystem::path& dataDir,
                        std::string* error) {
  if (server_.isRunning()) {
    if (error) *error = "the service host already runs";
    return false;
  }
  std::unique_ptr<ServiceInterface> service;
  try {
    service = std::make_unique<ServiceInterface>(dataDir);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  if (options_.loginTickets) {
    auto accounts = SimAccounts::load(dataDir);
    if (!accounts) {
      if (error) *error = "cannot read the accounts of " + dataDir.string();
      return false;
    }
    service->checkSessionsWith(*options_.loginTickets, std::move(*accounts));
  }
  if (!options_.imLookupHost.empty()) service->setImLookupHost(options_.imLookupHost);
  if (!files_.open(dataDir, error)) return false;
  service_ = std::move(service);

  auto answer = [this](const HttpRequestView& request) { return answerService(request); };
  server_.route("GET", ServiceInterface::kPath, answer);
  server_.route("POST", ServiceInterface::kPath, answer);
  server_.route("GET", kUploadsPath,
                [this](const HttpRequestView& request) { return answerUpload(request); });
  PcClientPage::mount(server_, *service_);
  server_.route("GET", kSmsOutboxPath,
                [this](const HttpRequestView& request) { return answerSmsOutbox(request); });
  server_.route("POST", OrderBook::kNotifyPath,
                [this](const HttpRequestView& request) { return answerPaymentNotify(request); });
  server_.setFallback([this](const HttpRequestView& request) { return files_.serve(request); });
  return server_.start(port, error);
}

void ServiceHost::stop() {
  if (service_) service_->releaseHolds();
  server_.stop();
}

HttpReply ServiceHost::answerService(const HttpRequestView& request) {
  return toHttpReply(service_->handle(toServiceRequest(request)));
}

HttpReply ServiceHost::answerUpload(const HttpRequestView& request) const {
  auto bytes = service_->upload(request.path);
  if (!bytes) return HttpReply::text("Not Found", 404);
  return {.contentType = StaticHost::contentTypeFor(request.path), .body = std::move(*bytes)};
}

// "success" tells the payment app its report was taken (also a repeated one).
HttpReply ServiceHost::answerPaymentNotify(const HttpRequestView& request) {
  std::map<std::string, std::string> fields;
  for (const auto& [name, value] : request.form) fields.emplace(name, value);
  auto result = service_->paymentNotify(fields);
  bool done = result == OrderBook::NotifyResult::kCredited ||
              result == OrderBook::NotifyResult::kAlreadyPaid;
  return HttpReply::text(done ? "success" : "fail", done ? 200 : 400);
}

HttpReply ServiceHost::answerSmsOutbox(const HttpRequestView& request) const {
  auto mobile = request.queryParam("mobile");
  if (!mobile || mobile->empty()) return HttpReply::text("mobile missing", 400);
  nlohmann::json messages = nlohmann::json::array();
  for (const auto& sms : service_->smsSentTo(*mobile))
    messages.push_back({{"time", sms.time}, {"text", sms.text}, {"code", sms.code}});
  return HttpReply::json({{"mobile", *mobile}, {"messages", std::move(messages)}});
}

}  // namespace sim
