#include "sim/StaticHost.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>
#include <vector>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "sim/AcceptPolicy.h"
#include "sim/HtmlText.h"

namespace sim {

namespace {

constexpr const char* kPageHostPlaceholder = "{host}";
constexpr const char* kPageDefaultHost = "127.0.0.1";
constexpr const char* kNewsArticlePath = "news/article.html";
constexpr const char* kVideoPagePath = "video/play.html";
constexpr const char* kItemTimeZone = "Asia/Shanghai";
// The pages without an id: the news and the videos in general.
constexpr const char* kNewsGeneralTitle = "资讯详情";
constexpr const char* kNewsGeneralPicture = "http://{host}/img/news/preview.png";
constexpr const char* kVideoGeneralTitle = "视频播放";
constexpr const char* kVideoGeneralCategory = "精彩视频";

// How one data file names what an item page shows.
struct ItemFields {
  const char* file;
  const char* categoryId;
  const char* categoryName;
  const char* title;
  const char* itemCategories;  // one id, or several joined by commas
  const char* date;
  const char* picture;
};
constexpr ItemFields kNewsFields{"news.json",   "id",      "name",         "News_Title",
                                 "Category_Id", "AddDate", "news_titlePic"};
// The news articles' bodies, by the item's id, and the body of the page without an id.
constexpr const char* kArticlesFile = "articles.json";
constexpr const char* kGeneralArticle = "general";
constexpr ItemFields kVideoFields{"videos.json", "categoryId", "categoryName", "videoTitle",
                                  "categoryIds", "createTime", "videoPic"};

bool isText(const std::string& contentType) {
  return platform::startsWith(contentType, "text/") ||
         platform::contains(contentType, "javascript") || platform::contains(contentType, "json");
}

HttpReply notFound() {
  return {.status = 404,
          .contentType = "text/html; charset=utf-8",
          .body = "<html><body><h1>404</h1></body></html>"};
}

// The first of one id or several joined by commas.
std::optional<long long> firstId(const std::string& ids) {
  const auto parts = platform::split(ids, ",");
  if (parts.empty()) return std::nullopt;
  return platform::jsonInteger(platform::Json(std::string(parts.front())));
}

// An article's body as HTML, from its blocks: {"h2": text}, {"p": text}, {"ul": [texts]},
// {"img": address, "alt": text} (the alt shows as its caption) and {"link": text, "href":
// address}. Everything is written as text; a block of another kind is left out.
std::string articleBody(const platform::Json& blocks) {
  std::string html;
  if (!blocks.is_array()) return html;
  for (const auto& block : blocks) {
    if (!block.is_object()) continue;
    auto text = [&](const char* key) { return escapeHtml(platform::jsonText(block, key)); };
    if (block.contains("h2")) {
      html += "<h2>" + text("h2") + "</h2>\n";
    } else if (block.contains("p")) {
      html += "<p>" + text("p") + "</p>\n";
    } else if (block.contains("ul") && block["ul"].is_array()) {
      html += "<ul>\n";
      for (const auto& item : block["ul"])
        html += "<li>" + escapeHtml(platform::jsonText(item)) + "</li>\n";
      html += "</ul>\n";
    } else if (block.contains("img")) {
      html += "<div class=\"figure\"><img src=\"" + text("img") + "\" alt=\"" + text("alt") +
              "\"><p class=\"caption\">" + text("alt") + "</p></div>\n";
    } else if (block.contains("link")) {
      html += "<p class=\"more\"><a href=\"" + text("href") + "\">" + text("link") + "</a></p>\n";
    }
  }
  return html;
}

// The template with each placeholder replaced in one pass, so that what one puts in is never
// taken for another.
std::string filled(const std::string& page,
                   const std::vector<std::pair<std::string, std::string>>& values) {
  std::string out;
  for (std::size_t at = 0; at < page.size();) {
    bool replaced = false;
    if (page[at] == '{') {
      for (const auto& [key, value] : values) {
        if (page.compare(at, key.size(), key) != 0) continue;
        out += value;
        at += key.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += page[at++];
  }
  return out;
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
  readItemPages(dataDir);
  return true;
}

void StaticHost::readItemPages(const std::filesystem::path& dataDir) {
  itemPages_.clear();
  const struct {
    const char* page;
    const ItemFields& fields;
    Article general;
    const char* bodies;  // the file of the items' own texts, where they have them
  } kinds[] = {
      {kNewsArticlePath, kNewsFields, {kNewsGeneralTitle, "", "", kNewsGeneralPicture, ""},
       kArticlesFile},
      {kVideoPagePath, kVideoFields, {kVideoGeneralTitle, "", kVideoGeneralCategory, "", ""},
       nullptr},
  };
  for (const auto& kind : kinds) {
    const ItemFields& fields = kind.fields;
    ItemPage& page = itemPages_[root_ / kind.page];
    page.general = kind.general;
    auto text = platform::readFile(dataDir / "service" / fields.file);
    auto data = text ? platform::parseJson(*text) : std::nullopt;
    if (!data || !data->is_object()) continue;
    platform::Json bodies = platform::Json::object();
    if (kind.bodies) {
      auto articles = platform::readFile(dataDir / "service" / kind.bodies);
      bodies =
          articles ? platform::parseJson(*articles).value_or(platform::Json()) : platform::Json();
      if (!bodies.is_object()) bodies = platform::Json::object();
      page.general.body = articleBody(bodies.value(kGeneralArticle, platform::Json()));
    }
    std::map<long long, std::string> categories;
    for (const auto& category : data->value("categories", platform::Json::array()))
      if (auto id = platform::jsonInteger(category, fields.categoryId))
        categories[*id] = platform::jsonText(category, fields.categoryName);
    for (const auto& item : data->value("items", platform::Json::array())) {
      auto id = platform::jsonInteger(item, "id");
      if (!id) continue;
      Article article;
      article.title = platform::jsonText(item, fields.title);
      article.picture = platform::jsonText(item, fields.picture);
      if (auto seconds = platform::parseServiceDate(platform::jsonText(item, fields.date))) {
        const auto day = platform::calendarDate(*seconds, kItemTimeZone);
        article.date = platform::formatString("%04d-%02d-%02d", day.year, day.month, day.day);
      }
      if (auto category = firstId(platform::jsonText(item, fields.itemCategories)))
        if (auto it = categories.find(*category); it != categories.end())
          article.category = it->second;
      article.body = articleBody(bodies.value(std::to_string(*id), platform::Json()));
      page.byId[std::to_string(*id)] = std::move(article);
    }
  }
}

std::optional<std::string> StaticHost::fill(const ItemPage& items, const std::string& page,
                                            const HttpRequestView& request) {
  Article article = items.general;
  if (auto id = request.queryParam("id")) {
    auto it = items.byId.find(*id);
    if (it == items.byId.end()) return std::nullopt;
    article = it->second;
  }
  // The meta line leaves out what the item does not have.
  std::string meta = "Varsk盒子";
  for (const auto* part : {&article.category, &article.date})
    if (!part->empty()) meta += " · " + *part;
  return filled(page, {{"{title}", escapeHtml(article.title)},
                       {"{meta}", escapeHtml(meta)},
                       {"{picture}", escapeHtml(article.picture)},
                       {"{body}", article.body}});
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
  if (file.empty()) return notFound();
  auto bytes = platform::readFile(file);
  if (!bytes) return outOfDescriptors() ? HttpReply::unavailable() : notFound();
  if (auto items = itemPages_.find(file); items != itemPages_.end()) {
    auto page = fill(items->second, *bytes, request);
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
