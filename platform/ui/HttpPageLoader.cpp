#include "platform/ui/HttpPageLoader.h"

#include "platform/net/HttpClient.h"

namespace platform {

HttpPageLoader::HttpPageLoader() : client_(&HttpClient::shared()) {}

std::uint64_t HttpPageLoader::load(const URLRequest& request, Callback callback) {
  HttpRequest http;
  http.method = request.httpMethod == "POST" ? HttpRequest::Method::Post : HttpRequest::Method::Get;
  http.url = request.url;
  http.purpose = request.purpose;
  if (http.method == HttpRequest::Method::Post) http.params = request.formFields;
  // A page's form goes out as a browser sends it.
  http.formSpaces = FormSpaces::Plus;
  http.headers = request.headers;
  http.timeoutSeconds = request.timeoutSeconds;
  return client_->send(std::move(http), [callback = std::move(callback)](const HttpResult& r) {
    Result result;
    result.ok = r.ok();
    result.error = r.error;
    if (r.response) {
      result.status = r.response->status;
      // The whole header value: the page is read in the charset it names.
      result.contentType = r.response->charset.empty()
                               ? r.response->contentType
                               : r.response->contentType + "; charset=" + r.response->charset;
      result.body = r.response->body;
      result.url = r.response->url;
    }
    callback(result);
  });
}

void HttpPageLoader::cancel(std::uint64_t id) { client_->cancel(id); }

}  // namespace platform
