/*
 * Tests StaticHost, which serves the files under "static" in its data folder over HTTP. It fills
 * `{host}` in HTML and JSON files from the request's Host header. It also renders the news article
 * and video pages from `service/news.json` and `service/videos.json`. The fixture writes a small
 * tree into a temp folder, including a symlink inside "static", a symlink pointing outside it, an
 * empty folder and a file beside "static", and then starts the host on port 0. `expectReplies`
 * asks for each path through one client and checks status, type and body.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "sim/StaticHost.h"
#include "tests/support/SandboxTest.h"

namespace fs = std::filesystem;

namespace {

// Creates missing parent folders first, and replaces any file already at `path`.
void writeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class StaticHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.path() / "data";
    writeFile(data_ / "static/index.html", "<p>home</p>");
    writeFile(data_ / "static/advSysFiles/AdvSlots/ADV_1308.js", "var slots = [];");
    // The binary PNG header is given with its length of 4.
    writeFile(data_ / "static/img/Head.PNG", std::string("\x89PNG", 4));
    // An image holding `{host}` is served unchanged, because the filling applies only to pages and
    // JSON.
    writeFile(data_ / "static/img/raw.png", "\x89PNG http://{host}/");
    writeFile(data_ / "static/h5/retrieve.html", "<a href=\"http://{host}/h5/gift\">");
    writeFile(data_ / "static/h5/gift.html", "<p>gift</p>");
    writeFile(data_ / "static/data.json", R"({"img":"http://{host}/img/raw.png"})");
    writeFile(data_ / "static/noext", "plain");
    writeFile(data_ / "static/news/article.html",
              "<title>{title}</title><p>{meta}</p><img src=\"{picture}\">");
    // News item 8 has markup in its title, an empty picture and no category or date. Item 9 is
    // absent, so it has no page.
    writeFile(data_ / "service/news.json", R"({"categories": [{"id": 2, "name": "公告"}],
        "items": [{"id": 7, "News_Title": "停服维护公告", "Category_Id": 2,
                   "AddDate": "/Date(1773025200000)/", "news_titlePic": "http://{host}/n.png"},
                  {"id": 8, "News_Title": "<b>合服</b>", "news_titlePic": ""}]})");
    writeFile(data_ / "static/video/play.html", "<title>{title}</title><p>{meta}</p>");
    // Video 25 names only category 9, which the categories list lacks.
    writeFile(data_ / "service/videos.json", R"({"categories": [
        {"categoryId": 2, "categoryName": "精彩赛事"}, {"categoryId": 3, "categoryName": "教学"}],
        "items": [{"id": 24, "videoTitle": "赛事集锦第1期", "categoryIds": "2,3",
                   "createTime": "/Date(1773025200000)/"},
                  {"id": 25, "videoTitle": "无类", "categoryIds": "9"}]})");
    // This symlink stays inside "static", and it is served as `/h5/present.html`.
    fs::create_symlink(data_ / "static/h5/gift.html", data_ / "static/h5/present.html");
    fs::create_directories(data_ / "static/empty");
    writeFile(data_ / "secret.txt", "secret");
    // This link points outside "static", and `/link.txt` must give 404.
    fs::create_symlink(data_ / "secret.txt", data_ / "static/link.txt");
    std::string error;
    ASSERT_TRUE(host_.start(0, data_, &error)) << error;
  }

  struct Reply {
    std::string path;
    int status;
    std::string type;  // not compared when empty
    std::string body;
  };
  // Each path asked for in turn; a body is compared only on a 200.
  void expectReplies(const std::vector<Reply>& replies) {
    httplib::Client client(host_.server().baseUrl());
    for (const auto& c : replies) {
      SCOPED_TRACE(c.path);
      auto result = client.Get(c.path.c_str());
      ASSERT_TRUE(result);
      EXPECT_EQ(result->status, c.status);
      if (c.status != 200) continue;
      if (!c.type.empty()) {
        EXPECT_EQ(result->get_header_value("Content-Type"), c.type);
      }
      EXPECT_EQ(result->body, c.body);
    }
  }

  testsupport::TempDir dir_;
  fs::path data_;
  sim::StaticHost host_;
};

TEST_F(StaticHostTest, ServesFilesUnderStaticWithTheirContentTypesAndNothingElse) {
  const std::string host = "127.0.0.1:" + std::to_string(host_.port());
  // "/" gives index.html, and query strings are dropped. "/h5/retrieve" finds retrieve.html, and
  // "." segments and double slashes are folded. Missing files, a trailing slash after a file,
  // folders, ".." (plain or percent-encoded) and the outward link all give 404.
  expectReplies({
      {"/", 200, "text/html; charset=utf-8", "<p>home</p>"},
      {"/index.html", 200, "text/html; charset=utf-8", "<p>home</p>"},
      {"/advSysFiles/AdvSlots/ADV_1308.js?v=123456", 200, "application/javascript; charset=utf-8",
       "var slots = [];"},
      {"/img/Head.PNG", 200, "image/png", std::string("\x89PNG", 4)},
      {"/img/raw.png", 200, "image/png", "\x89PNG http://{host}/"},
      {"/h5/retrieve", 200, "text/html; charset=utf-8", "<a href=\"http://" + host + "/h5/gift\">"},
      {"/h5/retrieve.html?st=x", 200, "text/html; charset=utf-8",
       "<a href=\"http://" + host + "/h5/gift\">"},
      {"/data.json", 200, "application/json; charset=utf-8",
       R"({"img":"http://)" + host + R"(/img/raw.png"})"},
      {"/noext", 200, "application/octet-stream", "plain"},
      {"/./h5//present.html", 200, "text/html; charset=utf-8", "<p>gift</p>"},
      {"/img/missing", 404, "", ""},
      {"/index.html/", 404, "", ""},
      {"/img/missing.png", 404, "", ""},
      {"/empty/", 404, "", ""},
      {"/../secret.txt", 404, "", ""},
      {"/img/%2e%2e/%2e%2e/secret.txt", 404, "", ""},
      {"/link.txt", 404, "", ""},
  });
  httplib::Client client(host_.server().baseUrl());
  auto post = client.Post("/index.html");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  // The request was made with `?v=123456` but is recorded under its path alone.
  EXPECT_EQ(host_.server().requestsTo("/advSysFiles/AdvSlots/ADV_1308.js").size(), 1u);
}

TEST_F(StaticHostTest, OnlyAPlainHostGoesIntoPagesElseItsOwnAddress) {
  const std::string own = "127.0.0.1:" + std::to_string(host_.port());
  struct Case {
    std::string asked;
    std::string inserted;
  };
  // A host name with a port, or a bracketed IPv6 address, goes in as sent. A Host with quotes, a
  // space, a slash, or 256 characters is replaced by the host's own address.
  const std::vector<Case> cases{
      {"varsk.example.com:8380", "varsk.example.com:8380"},
      {"[::1]:80", "[::1]:80"},
      {"x\"><script>alert(1)</script>", own},
      {"a b", own},
      {"a/b", own},
      {std::string(256, 'a'), own},
  };
  httplib::Client client(host_.server().baseUrl());
  for (const auto& c : cases) {
    // The trace keeps the first 40 characters, so the 256-character host does not flood the
    // output.
    SCOPED_TRACE(c.asked.substr(0, 40));
    auto result = client.Get("/h5/retrieve.html", {{"Host", c.asked}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->body, "<a href=\"http://" + c.inserted + "/h5/gift\">");
  }
}

// Each news item and each video has its own page from the service's data; an id the data lacks
// has none.
TEST_F(StaticHostTest, TheNewsArticleAndTheVideoPageAreThePagesOfTheItemTheirIdNames) {
  const std::string host = "127.0.0.1:" + std::to_string(host_.port());
  // A full item fills title, meta line and picture. Item 8 gets its title escaped, no category or
  // date, and an empty picture. Without an id, the default page is served. An unknown or empty id
  // gives 404, and video id 7 exists only among the news.
  expectReplies({
      {"/news/article.html?id=7", 200, "",
       "<title>停服维护公告</title><p>Varsk盒子 · 公告 · 2026-03-09</p><img src=\"http://" + host +
           "/n.png\">"},
      {"/news/article?id=8", 200, "",
       "<title>&lt;b&gt;合服&lt;/b&gt;</title><p>Varsk盒子</p><img src=\"\">"},
      {"/news/article.html", 200, "",
       "<title>资讯详情</title><p>Varsk盒子</p><img src=\"http://" + host +
           "/img/news/preview.png\">"},
      {"/news/article.html?id=9", 404, "", ""},
      {"/news/article.html?id=", 404, "", ""},
      {"/video/play.html?id=24", 200, "",
       "<title>赛事集锦第1期</title><p>Varsk盒子 · 精彩赛事 · 2026-03-09</p>"},
      {"/video/play?id=25", 200, "", "<title>无类</title><p>Varsk盒子</p>"},
      {"/video/play.html", 200, "", "<title>视频播放</title><p>Varsk盒子 · 精彩视频</p>"},
      {"/video/play.html?id=7", 404, "", ""},
  });
}

TEST(StaticHostStartTest, NeedsAStaticFolder) {
  testsupport::TempDir dir;
  sim::StaticHost host;
  std::string error;
  // The temp folder has no "static" inside it, so `start` fails and says why.
  EXPECT_FALSE(host.start(0, dir.path(), &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
