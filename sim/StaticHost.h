#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "sim/HttpServer.h"
#include "sim/RetrievePasswordSite.h"
#include "sim/Service.h"

namespace sim {

// The maker's static and web hosts: GET and HEAD of the files under <data>/static/ (the advert
// slot script, the FAQ and web pages the app's views open, pictures). A folder is answered by
// its index.html and a path without an extension that names no file by its ".html" file; the
// query is not read, except by the news article and the video page: news/article.html?id=N is
// the page of the news item N of <data>/service/news.json, video/play.html?id=N that of the
// video N of videos.json (its title, a line with its category and date, and its picture put
// into the page's "{title}", "{meta}" and "{picture}", and a news article's own body from
// <data>/service/articles.json into "{body}"); an unknown id is not found, and without an id the
// page stands for the news or the videos in general. In text files "{host}" becomes
// the host that was asked, so links stay on the server that answered. Nothing outside the
// folder can be reached, not even through a link. A file the process cannot open for want of
// descriptors is answered 503, to be asked again.
//
// On a port of its own it is one of the services (start/stop); the service host serves the same
// files from its own server through open() and serve(). Scripted replies per path are the
// server's hooks, and the server keeps the request log.
class StaticHost final : public Service {
 public:
  bool start(std::uint16_t port, const std::filesystem::path& dataDir,
             std::string* error = nullptr) override;
  void stop() override;
  std::uint16_t port() const override { return server_.port(); }

  // The server of start(), for hooks and the request log.
  HttpServer& server() { return server_; }

  // Takes the files of `dataDir`/static without serving them on a port of its own. False, with
  // `error`, when there is no such folder.
  bool open(const std::filesystem::path& dataDir, std::string* error = nullptr);
  // The reply for a request; may run on any thread once open.
  HttpReply serve(const HttpRequestView& request) const;

  RetrievePasswordSite& retrievePassword() { return retrieve_; }

  // The Content-Type a file is served with, from its extension.
  static std::string contentTypeFor(const std::filesystem::path& file);

 private:
  struct Article {
    std::string title, date, category, picture;
    std::string body;  // HTML
  };
  // A page template filled for one item of the service's data at a time.
  struct ItemPage {
    Article general;                      // without an id
    std::map<std::string, Article> byId;  // "id=N"
  };

  // The file a request path names inside the folder; empty when there is none.
  std::filesystem::path resolve(const std::string& path) const;
  // The items' pages, read from the service data beside the folder (none without it).
  void readItemPages(const std::filesystem::path& dataDir);
  // The template filled for the request's item; nothing for an unknown one.
  static std::optional<std::string> fill(const ItemPage& items, const std::string& page,
                                         const HttpRequestView& request);

  HttpServer server_;
  std::filesystem::path root_;
  std::map<std::filesystem::path, ItemPage> itemPages_;  // by the template's file
  RetrievePasswordSite retrieve_;
};

}  // namespace sim
