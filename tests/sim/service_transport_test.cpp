/*
 * Tests run the sim service host over real HTTP on loopback, with an httplib client. Each test
 * starts a fresh host on a port the system picks and uses the default data directory. It registers
 * a ticket for uid 10001, then sends commands to the service path or fetches static files. The
 * service's script, hold, request-log and account calls let the tests shape replies and inspect
 * what arrived. Stopping, holding and scripting all act on the same host that the client talks to.
 */
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "sim/service/ServiceCodec.h"
#include "sim/service/ServiceData.h"
#include "sim/service/ServiceHost.h"
#include "sim/service/ServiceInterface.h"
#include "tests/support/SandboxTest.h"

namespace {

using Json = platform::Json;

// The advert script's path, used for the fetch, for looking up the logged request and for
// replacing the served answer.
constexpr const char* kAdvertPath = "/advSysFiles/AdvSlots/ADV_1308.js";

// The service host over real HTTP on loopback: scripted replies, what the log keeps, the
// static host and uploaded pictures.
class ServiceTransportTest : public testsupport::SandboxTest {
 protected:
  // Port 0 lets the host bind any free port, so host_->port() must be read after start() and
  // before the client is built. A failed start ends the test here, with the host's error message.
  void SetUp() override {
    SandboxTest::SetUp();
    host_ = std::make_unique<sim::ServiceHost>();
    std::string error;
    ASSERT_TRUE(host_->start(0, sim::ServiceData::defaultDataDir(), &error)) << error;
    // The ST value given here is the one the upload in the log test sends as its ST field.
    host_->service().tickets().add("10001", "demo-name", "demo-st");
    client_ = std::make_unique<httplib::Client>("127.0.0.1", host_->port());
    // A ten-second read timeout; the delay test shortens it so that a slow reply fails quickly.
    client_->set_read_timeout(10);
  }

  // Params is taken by value and is a multimap, so "command" is added to this call's own copy. The
  // Result converts to false when the transfer itself fails, which the drop and delay checks rely
  // on.
  httplib::Result post(const std::string& command, httplib::Params params = {}) {
    params.emplace("command", command);
    return client_->Post(sim::ServiceInterface::kPath, params);
  }

  // The exact host:port text that the service puts into absolute URLs it hands out. Tests compare
  // against it and cut it off to get a path.
  std::string hostPort() const { return "127.0.0.1:" + std::to_string(host_->port()); }

  std::unique_ptr<sim::ServiceHost> host_;
  std::unique_ptr<httplib::Client> client_;
};

// Three kinds of scripts: a code and message that apply once, a raw body with its own content
// type, and a status alone that keeps the normal body.
TEST_F(ServiceTransportTest, ScriptedRepliesReplaceCodeBodyStatusAndContentType) {
  auto& service = host_->service();
  sim::ScriptedReply code;
  code.code = 2612;
  code.msg = "今日已购买";
  code.times = 1;
  service.script("chkdailyoneyuan", code);
  auto first = post("chkdailyoneyuan", {{"uid", "10001"}});
  ASSERT_TRUE(first);
  EXPECT_EQ(platform::parseJson(first->body).value(),
            (Json{{"code", 2612}, {"msg", "今日已购买"}, {"content", nullptr}}));
  // times was 1, so the second call falls back to the normal reply and gets code 0.
  auto second = post("chkdailyoneyuan", {{"uid", "10001"}});
  EXPECT_EQ(platform::parseJson(second->body).value()["code"], 0);

  sim::ScriptedReply body;
  body.body = R"({"code":"0","content":{"maxid":"7"}})";
  body.contentType = "text/plain";
  service.script("QueryPersonMsgID", body);
  // The body script sets no times and so answers both calls, with its body and content type passed
  // through unchanged.
  for (int i = 0; i < 2; ++i) {
    auto reply = post("QueryPersonMsgID", {{"mid", "0"}, {"uid", "10001"}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, *body.body);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "text/plain");
  }

  sim::ScriptedReply failing;
  failing.status = 500;
  service.script("VersionIos", failing);
  auto error = post("VersionIos", {{"curver", "2.3.0"}});
  ASSERT_TRUE(error);
  EXPECT_EQ(error->status, 500);
  // Only the status was scripted, so the body is still the normal version reply, which echoes the
  // curver that was sent.
  EXPECT_EQ(platform::parseJson(error->body).value()["content"]["LATEST_VERSION"], "2.3.0");

  service.clearScripts();
  // Once the scripts are cleared, the same command answers 200 again.
  EXPECT_EQ(post("VersionIos", {{"curver", "2.3.0"}})->status, 200);
}

// A test decides which reply comes first: a held request is logged and takes its script as it
// arrives, and is answered only once released, while later requests go by.
TEST_F(ServiceTransportTest, AHeldReplyComesOnlyOnceReleasedAndOthersGoBy) {
  auto& service = host_->service();
  sim::ScriptedReply first;
  first.code = 0;
  first.content = "first";
  first.times = 1;
  service.script("AwardType", first);
  // The hold is taken before any request is sent, so the first AwardType request to arrive stops
  // at the gate.
  auto held = service.hold("AwardType");
  // A second client keeps the held request's connection apart from client_, which is still used
  // while the request waits.
  httplib::Client other("127.0.0.1", host_->port());
  auto pending = std::async(std::launch::async, [&] {
    return other.Post(sim::ServiceInterface::kPath, httplib::Params{{"command", "AwardType"}});
  });
  ASSERT_TRUE(held.waitUntilHeld(1));
  // The request is already in the log while it is held, before any reply has been sent.
  EXPECT_EQ(service.requests("AwardType").size(), 1u);

  // The held request took the once-only script when it arrived, so this request gets the normal
  // content and is answered straight away.
  auto second = post("AwardType");
  ASSERT_TRUE(second);
  EXPECT_NE(platform::parseJson(second->body).value()["content"], "first");
  // A zero wait checks, without blocking, that the held reply has still not come back.
  EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

  held.release();
  auto late = pending.get();
  ASSERT_TRUE(late);
  EXPECT_EQ(platform::parseJson(late->body).value()["content"], "first");
  // After release the gate holds nothing more.
  EXPECT_EQ(held.held(), 0u);
}

TEST_F(ServiceTransportTest, ScriptedDelayAndDroppedConnectionFailTheTransfer) {
  auto& service = host_->service();
  sim::ScriptedReply dropped;
  dropped.dropConnection = true;
  dropped.times = 1;
  service.script("AwardType", dropped);
  EXPECT_FALSE(post("AwardType"));
  // The drop applied once only, so the next transfer succeeds.
  EXPECT_TRUE(post("AwardType"));

  sim::ScriptedReply slow;
  slow.delaySeconds = 30;
  service.script("AwardType", slow);
  // 200000 microseconds is 0.2 s, far below the 30-second delay, so the read times out.
  client_->set_read_timeout(0, 200000);
  EXPECT_FALSE(post("AwardType"));
  // Stopping the host ends a reply that is still held at a gate, and then its scripted delay.
  auto held = service.hold("AwardType");
  httplib::Client other("127.0.0.1", host_->port());
  auto pending = std::async(std::launch::async, [&] {
    httplib::Params params{{"command", "AwardType"}};
    return static_cast<bool>(other.Post(sim::ServiceInterface::kPath, params));
  });
  ASSERT_TRUE(held.waitUntilHeld(1));
  host_->stop();
  // Only the ending is checked, not success. Ready within 10 s shows that stop() cut both the gate
  // and the delay short.
  EXPECT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST_F(ServiceTransportTest, LogKeepsMethodFieldsFilePartsAndHeaders) {
  httplib::Headers headers = {{"OS", "iOS"}, {"Ver", "2.3.0"}};
  httplib::Params query = {{"command", "GetNewsListByPage"},
                           {"CategoryIds", "1,2"},
                           {"PageIndex", "2"},
                           {"PageSize", "10"}};
  // A GET carries its fields in the query string, which the log files under fields just as it
  // would POST fields.
  ASSERT_TRUE(client_->Get(sim::ServiceInterface::kPath, query, headers));
  auto get = host_->service().lastRequest("GetNewsListByPage");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->method, "GET");
  EXPECT_EQ(get->fields, (std::map<std::string, std::string>{{"command", "GetNewsListByPage"},
                                                             {"CategoryIds", "1,2"},
                                                             {"PageIndex", "2"},
                                                             {"PageSize", "10"}}));
  // Header names are looked up in lower case although they were sent as "OS" and "Ver".
  EXPECT_EQ(get->headers.at("os"), "iOS");
  EXPECT_EQ(get->headers.at("ver"), "2.3.0");

  const std::string png = "\x89PNG\r\n\x1a\nfake";
  // The same bytes go up both base64-encoded in a plain field and as two file parts with different
  // names and content types.
  httplib::MultipartFormDataItems parts = {
      {"command", "UploadImageFile", "", ""},
      {"UserId", "10001", "", ""},
      {"ST", "demo-st", "", ""},
      {"data", sim::ServiceCodec::base64Encode(png), "", ""},
      {"uploadFile", png, "head.png", "image/png"},
      {"uploadFile", png, "2026-03-10 10:00:00", "application/octet-stream"},
  };
  auto reply = client_->Post(sim::ServiceInterface::kPath, headers, parts);
  ASSERT_TRUE(reply);
  auto upload = host_->service().lastRequest("UploadImageFile");
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->method, "POST");
  // Parts that carry a file name go to files, in the order sent, and never into fields.
  EXPECT_EQ(upload->fields.count("uploadFile"), 0u);
  EXPECT_EQ(upload->fields.at("UserId"), "10001");
  ASSERT_EQ(upload->files.size(), 2u);
  EXPECT_EQ(upload->files[0].name, "uploadFile");
  EXPECT_EQ(upload->files[1].fileName, "2026-03-10 10:00:00");
  EXPECT_EQ(upload->files[1].contentType, "application/octet-stream");
  EXPECT_EQ(upload->files[1].bytes, png);

  // The uploaded picture is served at the address the reply gives, on the same host.
  auto image = platform::parseJson(reply->body).value()["content"]["image"].get<std::string>();
  ASSERT_TRUE(platform::startsWith(image, "http://" + hostPort() + "/uploads/"));
  auto picture = client_->Get(image.substr(("http://" + hostPort()).size()));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->body, png);
  EXPECT_EQ(host_->service().account("10001")["UserImage"],
            "http://{host}" + image.substr(7 + hostPort().size()));
}

TEST_F(ServiceTransportTest, AdvertScriptCarriesTheAdvertArrayOnThisHost) {
  auto reply = client_->Get(std::string(kAdvertPath) + "?v=482913");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->get_header_value("Content-Type"), "application/javascript; charset=utf-8");
  // The static server logs the path without the query, but keeps the query's v value on the logged
  // request.
  EXPECT_EQ(host_->server().requestsTo(kAdvertPath).at(0).queryParam("v"), "482913");
  // Cut out as the home tab does: after the first ":[", up to the next "],".
  auto afterOpen = platform::split(reply->body, ":[").at(1);
  // For a body like {"ads":[{a},{b}],"v":1}, afterOpen starts at {a},{b}],... and the cut gives
  // {a},{b}. Wrapping that in brackets makes a JSON array to parse.
  auto adverts = platform::parseJson("[" + platform::split(afterOpen, "],").at(0) + "]");
  ASSERT_TRUE(adverts && adverts->is_array());
  // Two inside their time window, one ended, one not yet begun.
  ASSERT_EQ(adverts->size(), 4u);
  const Json& first = (*adverts)[0];
  EXPECT_EQ(first["id"], 5);
  // The advert picture's address is rewritten to this host's own host:port.
  EXPECT_EQ(first["img"], "http://" + hostPort() + "/advSysFiles/img/launch1.png");
  for (const char* key : {"url", "begin", "end", "target", "adTxt"})
    EXPECT_TRUE(first[key].is_string()) << key;
  auto picture = client_->Get("/advSysFiles/img/launch1.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");

  auto empty = sim::HttpReply::text(R"(var ADV_1308 = {"ads":[],"v":1};)");
  // answer() replaces what the static file would give for that path, and the next fetch returns
  // exactly that body.
  host_->server().answer(kAdvertPath, empty);
  EXPECT_EQ(client_->Get(kAdvertPath)->body, empty.body);
}

TEST_F(ServiceTransportTest, WebPagesTheViewsOpenAreServed) {
  struct Page {
    std::string path;
    std::string mustContain;
  };
  const Page pages[] = {
      {"/app/faq.html", "常见问题"},
      {"/app/hunqifaq.html", "Q&amp;A"},
      {"/h5/retrieve", "telk://back"},
      {"/Account/LogOn?srvId=30010&st=ab*c/d=&ver=2.3.0", "JSCallBackToAppCommand"},
      {"/DaDizOza/apprank/fourseason", "绝世名将榜"},
      {"/DaDizOza/apprank/jssj", "武勋神将榜"},
      {"/scorewebapp/score/index?key=dXNlcg==", "战绩"},
      {"/scorewebapp/score/ZJXQ?match=20260309", "战局详情"},
      {"/AppShareMemoir?userName=ZGVtbw==&openSource=ios", "回忆录"},
      {"/?id=6766&ver=2.3.0", "Varsk盒子"},
      {"/pageview/?id=6766&ver=2.3.0", "url=ShareList.html"},
      {"/pageview/ShareList.html", "from=share|"},
      {"/h5/gift.html?srvId=30010&st=x&ver=2.3.0", "网页礼包"},
      {"/news/article.html?id=3", "资讯"},
  };
  for (const auto& page : pages) {
    // Names the failing path, since the loop runs every page under the same assertions.
    SCOPED_TRACE(page.path);
    auto reply = client_->Get(page.path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(platform::contains(reply->body, page.mustContain));
  }
  // Links in the data set point at pages of this host.
  auto news =
      post("GetNewsListByPage", {{"CategoryIds", "2"}, {"PageIndex", "1"}, {"PageSize", "1"}});
  auto url = platform::parseJson(news->body).value()["content"]["NewsList"][0]["News_URL"];
  // Links in the news data are absolute and point at this host.
  ASSERT_TRUE(platform::startsWith(url.get<std::string>(), "http://" + hostPort() + "/"));
  EXPECT_EQ(client_->Get(url.get<std::string>().substr(7 + hostPort().size()))->status, 200);
}

TEST_F(ServiceTransportTest, PathsOutsideTheStaticFolderAreNotServed) {
  // Plain and percent-encoded parent-directory steps, in upper and lower case, must not reach
  // files outside the static folder.
  for (const char* path :
       {"/nope.html", "/../service/accounts.json", "/%2e%2e/service/accounts.json",
        "/img/../../service/accounts.json", "/img/%2E%2E/%2E%2E/service/misc.json"}) {
    SCOPED_TRACE(path);
    auto reply = client_->Get(path);
    ASSERT_TRUE(reply);
    EXPECT_GE(reply->status, 400);
    // Besides an error status, the body must not carry account data that a reached file would
    // hold.
    EXPECT_FALSE(platform::contains(reply->body, "password"));
    EXPECT_FALSE(platform::contains(reply->body, "smsCode"));
  }
}

}  // namespace
