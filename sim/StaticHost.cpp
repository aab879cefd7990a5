#include "sim/StaticHost.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "sim/HtmlText.h"

namespace sim {

namespace {

constexpr const char* kPageHostPlaceholder = "{host}";
constexpr const char* kPageDefaultHost = "127.0.0.1";
constexpr const char* kNewsArticlePath = "/news/article.html";
constexpr const char* kNewsTimeZone = "Asia/Shanghai";
// The article without an id: the news in general.
constexpr const char* kNewsGeneralTitle = "资讯详情";
constexpr const char* kNewsGeneralPicture = "http://{host}/img/news/preview.png";

bool isText(const std::string& contentType) {
  return platform::startsWith(contentType, "text/") ||
         platform::contains(contentType, "javascript") || platform::contains(contentType, "json");
}

HttpReply notFound() {
  return {.status = 404,
          .contentType = "text/html; charset=utf-8",
          .body = "<html><body><h1>404</h1></body></html>"};
}

}  // namespace

bool StaticHost::open(const std::filesystem::path& dataDir, std::string* error) {
  std::error_code ec;
  auto root = std::filesystem::canonical(dataDir / "static", ec);
  if (ec || !std::filesystem::is_directory(root, ec)) {
    if (error) *error = "no static folder under " + dataDir.string();
    return false;
  }
  root_ = std::move(root);
  retrieve_.open(dataDir, root_);
  readNews(dataDir);
  return true;
}

void StaticHost::readNews(const std::filesystem::path& dataDir) {
  news_.clear();
  auto text = platform::readFile(dataDir / "service" / "news.json");
  auto data = text ? platform::parseJson(*text) : std::nullopt;
  if (!data || !data->is_object()) return;
  std::map<long long, std::string> categories;
  for (const auto& category : data->value("categories", platform::Json::array()))
    if (auto id = platform::jsonInteger(category, "id"))
      categories[*id] = platform::jsonText(category, "name");
  for (const auto& item : data->value("items", platform::Json::array())) {
    auto id = platform::jsonInteger(item, "id");
    if (!id) continue;
    NewsArticle article;
    article.title = platform::jsonText(item, "News_Title");
    article.picture = platform::jsonText(item, "news_titlePic");
    if (auto seconds = platform::parseServiceDate(platform::jsonText(item, "AddDate"))) {
      const auto day = platform::calendarDate(*seconds, kNewsTimeZone);
      article.date = platform::formatString("%04d-%02d-%02d", day.year, day.month, day.day);
    }
    if (auto category = platform::jsonInteger(item, "Category_Id"))
      if (auto it = categories.find(*category); it != categories.end())
        article.category = it->second;
    news_[std::to_string(*id)] = std::move(article);
  }
}

std::optional<std::string> StaticHost::newsArticle(const std::string& page,
                                                   const HttpRequestView& request) const {
  NewsArticle article;
  article.title = kNewsGeneralTitle;
  article.picture = kNewsGeneralPicture;
  if (auto id = request.queryParam("id")) {
    auto it = news_.find(*id);
    if (it == news_.end()) return std::nullopt;
    article = it->second;
  }
  // The meta line leaves out what the item does not have.
  std::string meta = "Varsk盒子";
  for (const auto* part : {&article.category, &article.date})
    if (!part->empty()) meta += " · " + *part;
  std::string out = page;
  for (const auto& [key, value] :
       {std::pair<const char*, const std::string&>{"{title}", article.title},
        {"{meta}", meta},
        {"{picture}", article.picture}})
    out = platform::replaceAll(out, key, escapeHtml(value));
  return out;
}

bool StaticHost::start(std::uint16_t port, const std::filesystem::path& dataDir,
                       std::string* error) {
  if (server_.isRunning()) {
    if (error) *error = "the static host already runs";
    return false;
  }
  if (!open(dataDir, error)) return false;
  server_.setFallback([this](const HttpRequestView& request) { return serve(request); });
  return server_.start(port, error);
}

void StaticHost::stop() { server_.stop(); }

std::string StaticHost::contentTypeFor(const std::filesystem::path& file) {
  static const std::map<std::string, std::string> kTypes{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "application/javascript; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".xml", "text/xml; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".mp4", "video/mp4"},
      {".mp3", "audio/mpeg"},
  };
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto it = kTypes.find(extension);
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

std::filesystem::path StaticHost::resolve(const std::string& path) const {
  if (root_.empty() || path.find('\0') != std::string::npos) return {};
  std::filesystem::path relative;
  for (const auto& segment : platform::split(path, "/")) {
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return {};
    relative /= segment;
  }
  std::error_code ec;
  auto target = root_ / relative;
  if (platform::endsWith(path, "/") || std::filesystem::is_directory(target, ec))
    target /= "index.html";
  else if (!relative.has_extension() && !std::filesystem::exists(target, ec))
    target += ".html";
  auto file = std::filesystem::weakly_canonical(target, ec);
  if (ec) return {};
  // A link inside the folder must not lead out of it.
  auto mismatch = std::mismatch(root_.begin(), root_.end(), file.begin(), file.end());
  if (mismatch.first != root_.end()) return {};
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  return file;
}

HttpReply StaticHost::serve(const HttpRequestView& request) const {
  if (auto reply = retrieve_.serve(request)) return std::move(*reply);
  if (request.method != "GET" && request.method != "HEAD")
    return HttpReply::text("Method Not Allowed", 405);
  auto file = resolve(request.path);
  auto bytes = file.empty() ? std::nullopt : platform::readFile(file);
  if (!bytes) return notFound();
  if (file == root_ / std::filesystem::path(kNewsArticlePath).relative_path()) {
    auto page = newsArticle(*bytes, request);
    if (!page) return notFound();
    bytes = std::move(page);
  }
  HttpReply reply{.contentType = contentTypeFor(file), .body = std::move(*bytes)};
  if (isText(reply.contentType)) {
    reply.body = platform::replaceAll(reply.body, kPageHostPlaceholder,
                                      request.host.empty() ? kPageDefaultHost : request.host);
  }
  return reply;
}

}  // namespace sim
