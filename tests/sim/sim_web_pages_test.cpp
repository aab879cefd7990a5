/*
 * Lays out the sim's static web pages with the app's page engine at the narrowest phone width, and
 * checks that they fit. Requests are built as views and passed straight to StaticHost::serve, with
 * no network. LaidOut fetches every style sheet and picture a layout asks for and lays the page
 * out again until nothing more is wanted. The checks then read element boxes: pictures and form
 * controls stay inside their block and keep their proportions. News articles have distinct bodies,
 * and only the longest outgrows the news view. A last test builds a tiny data folder to pin down
 * how article blocks become HTML.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "platform/web/PageDocument.h"
#include "platform/web/PageResources.h"
#include "sim/HttpForm.h"
#include "sim/StaticHost.h"
#include "sim/service/ServiceData.h"
#include "tests/support/SandboxTest.h"

namespace simpages {
namespace {

namespace fs = std::filesystem;
using platform::PageDocument;
using platform::Rect;
using ::testing::HasSubstr;

constexpr const char* kHost = "127.0.0.1";
// The narrowest phone the app runs on, and the height its web pages show in under the bars.
constexpr int kWidth = 320;
constexpr int kScreenHeight = 455;
// The news page's web view under its bar on a 568-point phone: it does not scroll, so an article
// meant to be read there whole fits it.
constexpr int kNewsViewHeight = 504;

// Splits at the first '?': "/a?x=1" gives path "/a" and query x=1. Without a '?', substr(0, npos)
// keeps the whole text, and a query that fails to decode becomes empty pairs.
sim::HttpRequestView get(const std::string& pathAndQuery) {
  sim::HttpRequestView request;
  request.method = "GET";
  request.host = kHost;
  const auto question = pathAndQuery.find('?');
  request.path = pathAndQuery.substr(0, question);
  if (question != std::string::npos)
    request.query =
        sim::HttpForm::decodeUrlEncoded(pathAndQuery.substr(question + 1)).value_or(sim::HttpPairs{});
  return request;
}

// Built on get(), so a query in the path is still parsed; only the method and form are changed.
sim::HttpRequestView post(const std::string& path, sim::HttpPairs form) {
  sim::HttpRequestView request = get(path);
  request.method = "POST";
  request.form = std::move(form);
  return request;
}

// A page of the sim laid out as the app's page process lays it out, with the style sheets and
// pictures it asks the sim for.
class LaidOut {
 public:
  // Each round builds a new document on the resources gathered so far. If the page still wants
  // something after three rounds, the last layout is kept as it is.
  LaidOut(const sim::StaticHost& host, const std::string& html, const std::string& path) {
    const std::string url = std::string("http://") + kHost + path;
    std::set<std::string> wanted;
    platform::PageContainer::Hooks hooks;
    hooks.wantsPicture = [&](const std::string& u) { wanted.insert(u); };
    hooks.wantsStyleSheet = [&](const std::string& u) { wanted.insert(u); };
    // Laid out until it asks for nothing more.
    for (int round = 0; round < 3; ++round) {
      wanted.clear();
      document_ = std::make_unique<PageDocument>(html, url, resources_, hooks);
      document_->layout(kWidth, kScreenHeight);
      if (wanted.empty()) return;
      // Wanted URLs are absolute on kHost. The served content type decides whether the body is
      // stored as a style sheet or as a picture.
      for (const auto& u : wanted) {
        const std::string prefix = std::string("http://") + kHost;
        const sim::HttpReply reply = host.serve(get(u.substr(prefix.size())));
        EXPECT_EQ(reply.status, 200) << u;
        if (platform::startsWith(reply.contentType, "text/css"))
          resources_.storeStyleSheet(u, reply.body);
        else
          resources_.storePicture(u, reply.body);
      }
    }
  }

  PageDocument& document() { return *document_; }
  // A relative src is made absolute on kHost so that it matches the absolute URLs the pictures
  // were stored under.
  std::optional<platform::Size> pictureSize(const litehtml::element& img) {
    const std::string src = PageDocument::attribute(img, "src");
    return resources_.pictureSize(
        platform::startsWith(src, "http") ? src : std::string("http://") + kHost + src);
  }

 private:
  platform::PageResources resources_;
  std::unique_ptr<PageDocument> document_;
};

// Where the content of the block an element sits in goes.
Rect containingContent(const litehtml::element& e) {
  auto p = e.parent();
  while (p && p->parent() &&
         (p->get_display() == litehtml::display_inline ||
          p->get_display() == litehtml::display_inline_block))
    p = p->parent();
  return p ? Rect(p->get_placement().x, p->get_placement().y, p->get_placement().width,
                  p->get_placement().height)
           : Rect();
}

// Nothing on the page is stretched out of its proportions, and no picture or form control runs
// past the content of the block it sits in.
void expectNothingStretchedOrOverflowing(LaidOut& page) {
  for (const char* tag : {"img", "input", "button", "textarea", "select"}) {
    for (const auto& e : page.document().select(tag)) {
      // Hidden elements take up no box, so they are skipped.
      if (!PageDocument::isShown(*e)) continue;
      const Rect box = PageDocument::borderBox(*e);
      SCOPED_TRACE(std::string(tag) + " " + PageDocument::attribute(*e, "src") +
                   PageDocument::attribute(*e, "name"));
      const Rect within = containingContent(*e);
      EXPECT_GE(box.minX(), within.minX());
      EXPECT_LE(box.maxX(), within.maxX())
          << "past its block's content by " << box.maxX() - within.maxX();
      if (std::string(tag) != "img") continue;
      const auto natural = page.pictureSize(*e);
      ASSERT_TRUE(natural && natural->height > 0);
      // Width over height must match within 0.01. A 640x320 picture drawn at 300x150 (ratio 2)
      // passes; drawn at 300x160 (1.875) it fails.
      EXPECT_NEAR(box.width() / box.height(), natural->width / natural->height, 0.01)
          << "drawn " << box.width() << "x" << box.height() << ", the picture " << natural->width
          << "x" << natural->height;
    }
  }
}

class SimWebPagesTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    std::string error;
    ASSERT_TRUE(host_.open(sim::ServiceData::defaultDataDir(), &error)) << error;
  }
  // A non-200 status is reported with the path, but the body is still returned.
  std::string page(const sim::HttpRequestView& request) {
    const sim::HttpReply reply = host_.serve(request);
    EXPECT_EQ(reply.status, 200) << request.path;
    return reply.body;
  }
  // A missing or unparsable news file gives no ids, and an item without an integer id yields 0.
  std::vector<long long> newsIds() {
    auto text = platform::readFile(sim::ServiceData::defaultDataDir() / "service/news.json");
    auto news = platform::parseJson(text.value_or("")).value_or(platform::Json::object());
    std::vector<long long> ids;
    for (const auto& item : news.value("items", platform::Json::array()))
      ids.push_back(platform::jsonInteger(item, "id").value_or(0));
    return ids;
  }
  static std::string articlePath(long long id) {
    return "/news/article.html?id=" + std::to_string(id);
  }

  sim::StaticHost host_;
};

TEST_F(SimWebPagesTest, TheMemoirAndThePasswordRetrievalFitThePhoneUnstretched) {
  struct Case {
    const char* name;
    sim::HttpRequestView request;
  };
  const Case cases[] = {
      {"memoir", get("/AppShareMemoir?userName=ZGVtbw==&openSource=ios")},
      {"retrieval: the account", get("/h5/retrieve")},
      {"retrieval: the new password", post("/h5/retrieve/verify", {{"account", "demo"}})},
      {"retrieval: done",
       post("/h5/retrieve/done", {{"account", "demo"}, {"pwd", "abc12345"}, {"pwd2", "abc12345"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the path is used for the page URL; the query is not part of it.
    LaidOut laidOut(host_, page(c.request), c.request.path);
    expectNothingStretchedOrOverflowing(laidOut);
  }
}

TEST_F(SimWebPagesTest, EachNewsArticleHasABodyOfItsOwnAndFitsThePhone) {
  std::set<std::string> bodies;
  std::vector<long long> longOnes;
  const auto ids = newsIds();
  ASSERT_FALSE(ids.empty());
  for (long long id : ids) {
    SCOPED_TRACE(id);
    const std::string html = page(get(articlePath(id)));
    // What follows the title, the date line and the cover.
    const auto cover = html.find("class=\"cover\"");
    ASSERT_NE(cover, std::string::npos);
    // The cut starts at the first closing div after the cover, so it covers the article text. It
    // is used both for the paragraph check and for the uniqueness check through set insertion.
    const std::string body = html.substr(html.find("</div>", cover));
    EXPECT_THAT(body, HasSubstr("<p>"));
    EXPECT_TRUE(bodies.insert(body).second) << "the same body as another article's";
    LaidOut laidOut(host_, html, articlePath(id));
    expectNothingStretchedOrOverflowing(laidOut);
    // Taller than the news view means the article cannot be read there whole; exactly one such
    // article is expected.
    if (laidOut.document().height() > kNewsViewHeight) longOnes.push_back(id);
  }
  EXPECT_EQ(longOnes.size(), 1u) << "one long article; the others read whole in the news page: "
                                 << ::testing::PrintToString(longOnes);
}

// One article reads on for several screens, with a picture in its middle and a link at its end.
TEST_F(SimWebPagesTest, ALongArticleHasAPictureInItsMiddleAndALinkAtItsEnd) {
  long long longest = 0;
  int height = 0;
  for (long long id : newsIds()) {
    LaidOut laidOut(host_, page(get(articlePath(id))), articlePath(id));
    // Strictly greater keeps the first of equally tall articles. If no article has any height,
    // longest stays 0.
    if (laidOut.document().height() > height) {
      height = laidOut.document().height();
      longest = id;
    }
  }
  SCOPED_TRACE(longest);
  // Four screens is 4 × 455 = 1820 points.
  EXPECT_GE(height, 4 * kScreenHeight);
  LaidOut laidOut(host_, page(get(articlePath(longest))), articlePath(longest));
  auto& document = laidOut.document();
  const auto pictures = document.select(".figure img");
  ASSERT_EQ(pictures.size(), 1u);
  const Rect picture = PageDocument::borderBox(*pictures.front());
  // For a 2000-point page the picture must start below 666.7 and end above 1333.3.
  EXPECT_GT(picture.minY(), height / 3.0);
  EXPECT_LT(picture.maxY(), height * 2 / 3.0);
  // Half of 320, that is 160 points wide at least.
  EXPECT_GE(picture.width(), kWidth / 2) << "shown large, not as a thumbnail";

  const auto links = document.links();
  ASSERT_FALSE(links.empty());
  const Rect link = PageDocument::borderBox(*links.back().element);
  // No paragraph, list item or subheading begins below the last link, so the link closes the
  // article.
  for (const auto& paragraph : document.select("p, li, h2"))
    EXPECT_LE(PageDocument::borderBox(*paragraph).minY(), link.minY());
  const std::string target = links.back().url;
  EXPECT_THAT(target, HasSubstr("/news/article.html?id="));
  // Cutting at "/news/" turns an absolute or relative link into a path that the host can serve.
  EXPECT_EQ(host_.serve(get(target.substr(target.find("/news/")))).status, 200)
      << "it leads to another article";
}

// An article's blocks become its body, every text written as text.
TEST(SimArticleBodyTest, BlocksBecomeTheBodyAndTheirTextsStayText) {
  // A throwaway data folder holding a template with {title} and {body}, two news items, and the
  // article blocks.
  testsupport::TempDir dir;
  const fs::path data = dir.path();
  fs::create_directories(data / "static/news");
  fs::create_directories(data / "service");
  std::ofstream(data / "static/news/article.html") << "<h1>{title}</h1>{body}";
  std::ofstream(data / "service/news.json")
      << R"({"items": [{"id": 1, "News_Title": "标题{body}"}, {"id": 2, "News_Title": "无正文"}]})";
  std::ofstream(data / "service/articles.json") << R"({
      "general": [{"p": "综述"}],
      "1": [{"h2": "小节"}, {"p": "<b>粗</b> & \"引\""}, {"ul": ["甲", "乙"]},
            {"img": "http://{host}/a.png", "alt": "现场"}, {"video": "x"},
            {"link": "下一篇", "href": "/news/article.html?id=2"}]})";
  sim::StaticHost host;
  ASSERT_TRUE(host.open(data));
  // The title is filled in as plain text, and its own "{body}" is not expanded again. Paragraph
  // text is escaped, and the list becomes li items. {host} in a picture becomes kHost, and the
  // picture gets a caption from its alt. The video block yields nothing, and the link becomes a
  // "more" paragraph.
  EXPECT_EQ(host.serve(get("/news/article.html?id=1")).body,
            "<h1>标题{body}</h1><h2>小节</h2>\n"
            "<p>&lt;b&gt;粗&lt;/b&gt; &amp; &quot;引&quot;</p>\n"
            "<ul>\n<li>甲</li>\n<li>乙</li>\n</ul>\n"
            "<div class=\"figure\"><img src=\"http://127.0.0.1/a.png\" alt=\"现场\">"
            "<p class=\"caption\">现场</p></div>\n"
            "<p class=\"more\"><a href=\"/news/article.html?id=2\">下一篇</a></p>\n");
  // An article with no blocks gets an empty body.
  EXPECT_EQ(host.serve(get("/news/article.html?id=2")).body, "<h1>无正文</h1>");
  // Without an id, the page takes a fixed title and the "general" blocks.
  EXPECT_EQ(host.serve(get("/news/article.html")).body, "<h1>资讯详情</h1><p>综述</p>\n");
}

}  // namespace
}  // namespace simpages
