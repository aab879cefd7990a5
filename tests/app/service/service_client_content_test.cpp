// The departures from the common command pattern: the Wi-Fi-only advert script by raw GET,
// the cached hero and item replies, the soul-item versions from the database, the multipart
// upload; and the client's small utilities.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/database/FMDBTool.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Sandbox.h"
#include "platform/foundation/Text.h"
#include "tests/app/service/service_client_fixture.h"

namespace servicetest {
namespace {

// Path of the advert script on the simulated server; the tests count requests to it.
constexpr const char* kAdvertPath = "/advSysFiles/AdvSlots/ADV_1308.js";

class ContentTest : public ServiceClientTest {
 protected:
  // Gives a request that should not go out a fair chance to show up.
  void turnBriefly() {
    // The predicate never holds, so this always runs the loop for the whole 0.3 and its false
    // result is ignored.
    loop().runUntil([] { return false; }, 0.3);
  }
};

TEST_F(ContentTest, AdvertScriptIsFetchedOnWifiOnly) {
  // None of these network types may send the script request, call a handler or put anything on the
  // window.
  for (auto network : {platform::Network::k4G, platform::Network::k3G, platform::Network::k2G,
                       platform::Network::kNone, platform::Network::kUnknown}) {
    SCOPED_TRACE(std::string(network));
    ASSERT_TRUE(platform::Network::setType(network));
    // The client's own reading of the network type must follow the platform setting.
    EXPECT_EQ(client().getNetWorkStates(), network);
    Outcome outcome;
    client().getAllAdstWithSuccess(recordSuccess(outcome), recordFailure(outcome), true);
    turnBriefly();
    EXPECT_EQ(outcome.calls(), 0);
    EXPECT_TRUE(AFNetWorkTool::windowEvents().empty());
  }
  EXPECT_TRUE(sim().server().requestsTo(kAdvertPath).empty());

  platform::Network::setType(platform::Network::kWifi);
  std::set<std::string> versions;
  for (int i = 0; i < 2; ++i) {
    Outcome outcome;
    client().getAllAdstWithSuccess(recordSuccess(outcome), recordFailure(outcome), false);
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome.successes, 1) << outcome.error;
    EXPECT_TRUE(outcome.ok);
    ASSERT_TRUE(outcome.content.is_string());
    // On Wi-Fi the handler gets the script as a JSON string holding its text.
    EXPECT_TRUE(platform::contains(outcome.content.get<std::string>(), "var ADV_1308 = "));
  }
  auto requests = sim().server().requestsTo(kAdvertPath);
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.query.size(), 1u);
    std::string v = request.queryParam("v").value_or("");
    // Each request carries only a v parameter of six digits, plus the OS header.
    EXPECT_TRUE(platform::regexMatches("[0-9]{6}", v)) << v;
    EXPECT_EQ(request.header("OS"), "iOS");
    versions.insert(v);
  }
  // The two requests must not share the same v value.
  EXPECT_EQ(versions.size(), 2u);
}

TEST_F(ContentTest, RawGetHandsOverTextOfScriptTypesAndRefusesOtherBytes) {
  struct RawCase {
    std::string contentType;
    std::string body;
    bool succeeds;
    std::string reason;
  };
  // Script and plain text types pass as text, an empty body included; another type fails with the
  // content-type text, and bytes that are not UTF-8 fail as unreadable.
  const std::vector<RawCase> cases = {
      {"application/x-javascript", "var a = '广告';", true, ""},
      {"application/javascript", "var b = 1;", true, ""},
      {"text/plain", "", true, ""},
      {"text/xml", "<a/>", false, "Request failed: unacceptable content-type: text/xml"},
      // Not UTF-8: no text can be made of it, so it must not pass as an empty success.
      {"application/javascript", std::string("var c = '\xff\xfe';"), false, kUnreadable},
  };
  for (const RawCase& row : cases) {
    SCOPED_TRACE(row.contentType + " " + row.body);
    sim::HttpReply reply;
    reply.body = row.body;
    reply.contentType = row.contentType;
    sim().server().answer("/probe.js", reply);
    Outcome outcome;
    client().getHTTPReqWithUrlStr(sim().baseUrl() + "/probe.js", {{"v", "123456"}},
                                  recordSuccess(outcome), recordFailure(outcome), false);
    ASSERT_TRUE(waitFor(outcome));
    if (row.succeeds) {
      EXPECT_EQ(outcome.successes, 1) << outcome.error;
      // The success content is the body itself as a JSON string, not parsed.
      EXPECT_EQ(outcome.content, Json(row.body));
      EXPECT_TRUE(outcome.ok);
    } else {
      EXPECT_EQ(outcome.failures, 1);
      EXPECT_EQ(outcome.error, "GET请求失败的原因:" + row.reason);
    }
  }
}

struct CacheCase {
  std::string name;
  std::string command;
  std::string folder;
  std::string file;
  // Calls the client method under test with the cache flag set; folder and file tell where under
  // the sandbox caches its reply is kept.
  void (*call)(AFNetWorkTool&, AFNetWorkTool::SuccessBlock, AFNetWorkTool::FailureBlock);
};

const std::vector<CacheCase>& cacheCases() {
  static const std::vector<CacheCase> cases = {
      {"HeroList", "herolist", "HeroFile", "HeroList",
       [](AFNetWorkTool& c, auto s, auto f) { c.getHeroListSuccess(s, f, true); }},
      {"HeroDetail", "heroinfo", "HeroDetail", "heroId12",
       [](AFNetWorkTool& c, auto s, auto f) { c.getHeroDetailWithHeroid(12, s, f, true); }},
      {"ItemList", "itemlist", "ToolFile", "ToolList",
       [](AFNetWorkTool& c, auto s, auto f) { c.getToolsListSuccess(s, f, true); }},
      {"ItemDetail", "iteminfo", "ToolDetail", "toolid5",
       [](AFNetWorkTool& c, auto s, auto f) { c.getToolDetailWithItemid(5, s, f, true); }},
  };
  return cases;
}

class CacheTest : public ContentTest {
 protected:
  static std::filesystem::path cacheFile(const CacheCase& row) {
    // For example HeroDetail reads caches/HeroDetail/heroId12, the hero id 12 being part of the
    // file name.
    return platform::Sandbox::caches() / row.folder / row.file;
  }
  static void writeCache(const CacheCase& row, const std::string& text) {
    std::filesystem::create_directories(cacheFile(row).parent_path());
    ASSERT_TRUE(varsk::ToolForCoding::writeFileToPath(cacheFile(row).string(), text));
  }
};

TEST_F(CacheTest, ACachedReplyAnswersAtOnceAndSendsNothing) {
  for (const CacheCase& row : cacheCases()) {
    SCOPED_TRACE(row.name);
    const Json cached = {{"cached", row.file}, {"list", {1, 2, 3}}};
    writeCache(row, cached.dump());
    Outcome outcome;
    row.call(client(), recordSuccess(outcome), recordFailure(outcome));
    // Answered before the call returned, without a turn of the loop.
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(outcome.content, cached);
    EXPECT_TRUE(outcome.ok);
    turnBriefly();
    // Still one call after the loop turns: no second answer follows from the network, and no
    // command was sent.
    EXPECT_EQ(outcome.calls(), 1);
    EXPECT_TRUE(service().requests(row.command).empty());
    EXPECT_TRUE(AFNetWorkTool::windowEvents().empty());
  }
}

TEST_F(CacheTest, AMissingFileSendsTheCommandAndMakesTheFolder) {
  for (const CacheCase& row : cacheCases()) {
    SCOPED_TRACE(row.name);
    Outcome outcome;
    row.call(client(), recordSuccess(outcome), recordFailure(outcome));
    // Without a file the answer is asynchronous: nothing arrives before the loop runs.
    EXPECT_EQ(outcome.calls(), 0);
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_EQ(outcome.successes, 1) << outcome.error;
    EXPECT_EQ(service().requests(row.command).size(), 1u);
    // The cache folder exists after the reply, created by the client.
    EXPECT_TRUE(std::filesystem::is_directory(cacheFile(row).parent_path()));
  }
  // Another hero's file is no hit for this one.
  writeCache(cacheCases()[1], R"({"hero":12})");
  Outcome outcome;
  client().getHeroDetailWithHeroid(13, recordSuccess(outcome), recordFailure(outcome), false);
  ASSERT_TRUE(waitFor(outcome));
  EXPECT_EQ(lastFields("heroinfo"), (Fields{{"heroid", "13"}}));
}

TEST_F(CacheTest, AnUnreadableCacheFileIsAFailureNotAnEmptySuccess) {
  // Text that is not JSON, a JSON value that is not an object, and an object holding invalid UTF-8
  // are all refused.
  for (const std::string& text :
       {std::string("not json at all"), std::string("\"bare\""), std::string("{\"a\":\"\xff\"}")}) {
    for (const CacheCase& row : cacheCases()) {
      SCOPED_TRACE(row.name + " with " + text);
      writeCache(row, text);
      Outcome outcome;
      row.call(client(), recordSuccess(outcome), recordFailure(outcome));
      EXPECT_EQ(outcome.failures, 1);
      EXPECT_EQ(outcome.successes, 0);
      // The failure is reported from inside the call, with the POST prefix and the unreadable
      // text.
      EXPECT_EQ(outcome.error, std::string("POST请求失败的原因:") + kUnreadable);
    }
  }
  turnBriefly();
  // No command goes out for any of these broken files.
  EXPECT_TRUE(service().requests().empty());
}

TEST_F(ContentTest, SoulItemQuerySendsTheStoredVersions) {
  auto& database = varsk::FMDBTool::instance();
  const std::vector<std::pair<std::string, long long>> stored = {
      {"item", 7}, {"itemtype", 3}, {"itemquality", 2}, {"attrtype", 11}, {"attr", 5}};
  // One version per kind; the query must send each of the five as its own field.
  for (const auto& [kind, version] : stored) database.insertHunWithType(kind, version);
  Outcome outcome;
  client().hunyuAndCaiLiaoQueryWithSuccess(recordSuccess(outcome), recordFailure(outcome), false);
  ASSERT_TRUE(waitFor(outcome));
  EXPECT_EQ(lastFields("hqitems"), (Fields{{"item", "7"},
                                           {"itemtype", "3"},
                                           {"itemquality", "2"},
                                           {"attrtype", "11"},
                                           {"attr", "5"}}));
  EXPECT_EQ(outcome.successes, 1) << outcome.error;
}

TEST_F(ContentTest, SoulItemQueryStartsOverWhenVersionsAreIncomplete) {
  auto& database = varsk::FMDBTool::instance();
  // Only two of the five kinds are stored.
  database.insertHunWithType("item", 9);
  database.insertHunWithType("attr", 4);
  Outcome outcome;
  client().hunyuAndCaiLiaoQueryWithSuccess(recordSuccess(outcome), recordFailure(outcome), false);
  ASSERT_TRUE(waitFor(outcome));
  // With any kind missing, every field is sent as 1.
  EXPECT_EQ(lastFields("hqitems"), (Fields{{"item", "1"},
                                           {"itemtype", "1"},
                                           {"itemquality", "1"},
                                           {"attrtype", "1"},
                                           {"attr", "1"}}));
  // The database is rewritten to hold all five kinds, each at version 1.
  EXPECT_EQ(database.queryHunyu(), 5);
  for (const char* kind : {"item", "itemtype", "itemquality", "attrtype", "attr"})
    EXPECT_EQ(database.queryHunyuWithtypeStr(kind), 1) << kind;
}

class UploadTest : public ContentTest {
 protected:
  std::string writePicture() {
    auto path = platform::Sandbox::tmp() / "head.png";
    std::filesystem::create_directories(path.parent_path());
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void.
    EXPECT_TRUE(varsk::ToolForCoding::writeFileToPath(path.string(), picture_));
    return path.string();
  }
  Outcome upload(const std::string& path) {
    Outcome outcome;
    client().postReqWithUrlStr(sim().interfaceUrl(), path, {{"command", "probe"}, {"n", 3}},
                               recordSuccess(outcome), recordFailure(outcome), false);
    // The wait result is not checked here; callers check the outcome's counts.
    waitFor(outcome);
    return outcome;
  }
  void script(const std::string& body) {
    sim::ScriptedReply reply;
    reply.body = body;
    service().script("probe", reply);
  }
  // The explicit length of 16 is needed because the bytes contain NUL characters, where a
  // constructor from a plain C string would stop.
  const std::string picture_ = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
};

TEST_F(UploadTest, SendsTheFileTwiceAndHandsOverTheWholeReply) {
  const Json reply = {{"code", 0}, {"msg", "ok"}, {"content", {{"image", "/uploads/1.png"}}}};
  script(reply.dump());
  Outcome outcome = upload(writePicture());
  EXPECT_EQ(outcome.successes, 1) << outcome.error;
  EXPECT_EQ(outcome.content, reply);
  EXPECT_TRUE(outcome.ok);

  auto request = service().lastRequest("probe").value();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.fields, (Fields{{"command", "probe"}, {"n", "3"}}));
  EXPECT_EQ(request.headers["ver"], platform::Device::appShortVersion());
  // The file goes in two parts under the same field name: once with its own name and PNG type,
  // once named by the sending time as octet-stream.
  ASSERT_EQ(request.files.size(), 2u);
  EXPECT_EQ(request.files[0].name, "uploadFile");
  EXPECT_EQ(request.files[0].fileName, "head.png");
  EXPECT_EQ(request.files[0].contentType, "image/png");
  EXPECT_EQ(request.files[0].bytes, picture_);
  EXPECT_EQ(request.files[1].name, "uploadFile");
  // The local time of sending on the platform clock, in the device's time zone.
  EXPECT_EQ(request.files[1].fileName, "2026-03-10 10:00:00");
  EXPECT_EQ(request.files[1].contentType, "application/octet-stream");
  EXPECT_EQ(request.files[1].bytes, picture_);
}

TEST_F(UploadTest, OtherCodesGiveNullAndNeverLogOut) {
  storeSession();
  // Includes 1100, which elsewhere forces a logout, and a code given as text.
  for (const char* body : {R"({"code":1100,"msg":"登录超时"})", R"({"code":7007,"msg":"x"})",
                           R"({"code":"5","msg":"失败"})"}) {
    SCOPED_TRACE(body);
    script(body);
    Outcome outcome = upload(writePicture());
    EXPECT_EQ(outcome.successes, 1) << outcome.error;
    // Any non-zero code still reaches the success handler, with null content and ok false.
    EXPECT_TRUE(outcome.content.is_null());
    EXPECT_FALSE(outcome.ok);
  }
  loop().advance(3);
  EXPECT_TRUE(toasts().empty());
  // Three seconds later no toast has appeared and the session is still stored.
  EXPECT_TRUE(platform::UserDefaults::standard().has("sso_verify"));
}

TEST_F(UploadTest, FailuresCarryTheUploadText) {
  Outcome missing;
  client().postReqWithUrlStr(sim().interfaceUrl(), (platform::Sandbox::tmp() / "none.png").string(),
                             {{"command", "probe"}}, recordSuccess(missing), recordFailure(missing),
                             false);
  // Reported later, never inside the call.
  EXPECT_EQ(missing.calls(), 0);
  ASSERT_TRUE(waitFor(missing));
  EXPECT_EQ(missing.failures, 1);
  // A missing file fails with the upload prefix; the rest of the text is not fixed here.
  EXPECT_TRUE(platform::startsWith(missing.error, "POST上传图片失败的原因:")) << missing.error;

  sim::ScriptedReply serverError;
  serverError.status = 500;
  serverError.body = "{}";
  service().script("probe", serverError);
  Outcome failed = upload(writePicture());
  // An HTTP 500 gives the upload prefix followed by the transport's reason.
  EXPECT_EQ(failed.error, "POST上传图片失败的原因:Request failed: internal server error (500)");
}

TEST_F(ContentTest, Utilities) {
  auto& c = client();
  // The MD5 of empty input; the next check ties this method to Tools::MD5Encrypt.
  EXPECT_EQ(c.md5EncryptWithContent(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(c.md5EncryptWithContent("Varsk盒子"), varsk::Tools::MD5Encrypt("Varsk盒子"));
  EXPECT_EQ(c.changDicToStr(Json::object()), "");
  // Pairs are joined with no escaping, so the & inside a value stays as it is.
  EXPECT_EQ(c.changDicToStr({{"a", 1}, {"b", "x y&z"}, {"c", 2.5}}), "a=1&b=x y&z&c=2.5");
  EXPECT_EQ(c.jsonStrToObject(R"({"a":[1,{"b":null}]})"), (Json{{"a", {1, {{"b", nullptr}}}}}));
  EXPECT_EQ(c.jsonStrToObject("not json"), std::nullopt);
  // A bare number is refused like invalid text: nullopt.
  EXPECT_EQ(c.jsonStrToObject("12"), std::nullopt);
  // Printed with a two-space indent; a bare string gives an empty text.
  EXPECT_EQ(c.objectToJsonStr({{"a", 1}}), "{\n  \"a\": 1\n}");
  EXPECT_EQ(c.objectToJsonStr(Json("bare")), "");
}

}  // namespace
}  // namespace servicetest
