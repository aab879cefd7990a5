/*
 * Tests the sim's service command interface over real HTTP. The fixture starts a ServiceHost,
 * swaps in a clock read from now_, and registers tickets for two accounts: 10001 under the session
 * name for "demo" and 10002 under "mailfan". Each command goes out as form or query fields with a
 * "command" field added. One table-driven test runs every command in order on a single server and
 * checks the envelope's code, msg and content, along with dotted paths into content and their
 * kinds; it then requires that the commands tried equal service().commands(). Further tests cover
 * unknown commands, ticket checks that answer 1100, and accounts created for tickets the data set
 * does not hold.
 */
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"
#include "shared/EncodingSettings.h"
#include "sim/service/ServiceCodec.h"
#include "sim/service/ServiceData.h"
#include "sim/service/ServiceHost.h"
#include "sim/service/ServiceInterface.h"
#include "tests/sim/service_fields.h"
#include "tests/support/SandboxTest.h"

namespace {

using Json = platform::Json;
using simtest::aes;
using simtest::Fields;
using simtest::with;

// The session record's account name: Base64 of the name padded to 32 bytes.
std::string sessionName(const std::string& name) {
  // resize pads with NUL bytes, or cuts names longer than 32. For "demo", that is 4 bytes plus 28
  // zeros, and 32 bytes give 44 Base64 characters.
  std::string bytes = name;
  bytes.resize(32, '\0');
  return sim::ServiceCodec::base64Encode(bytes);
}

// A 684-character ticket like the login host's, with "+" and "/" in it.
std::string ticket(int seed) {
  // Each byte is seed*31 + 7i + i/8, wrapped into a char. 512 bytes make 171 Base64 groups, which
  // is 684 characters. Seeds 1, 2 and 9 already differ at byte 0 (31, 62, 279 wrapping to 23), so
  // each seed gives a different ticket.
  std::string bytes(512, '\0');
  for (int i = 0; i < 512; ++i) bytes[i] = static_cast<char>(seed * 31 + i * 7 + (i >> 3));
  return sim::ServiceCodec::base64Encode(bytes);
}

// A member by a dotted path ("baseInfo.UserId", "NewsList.0.AddDate"); null when absent.
const Json* at(const Json& root, const std::string& path) {
  // An empty path returns the root itself, which is how a key such as ":text" checks content as a
  // whole. For arrays, each part must be a number (stoul throws otherwise), and an index past the
  // end gives null. For objects, the part must be a member, and any other kind of node gives null.
  const Json* node = &root;
  if (path.empty()) return node;
  for (const auto& part : platform::split(path, ".")) {
    if (node->is_array()) {
      auto index = std::stoul(part);
      if (index >= node->size()) return nullptr;
      node = &(*node)[index];
    } else if (node->is_object() && node->contains(part)) {
      node = &(*node)[part];
    } else {
      return nullptr;
    }
  }
  return node;
}

// A kind it does not list, such as "any", accepts every value, so such a key only checks that the
// path exists.
bool hasKind(const Json& value, const std::string& kind) {
  if (kind == "text") return value.is_string();
  if (kind == "number") return value.is_number();
  if (kind == "array") return value.is_array();
  if (kind == "object") return value.is_object();
  if (kind == "null") return value.is_null();
  return true;
}

class ServiceInterfaceTest : public testsupport::SandboxTest {
 protected:
  // host_ is created fresh for each test, and it must be running before service() is used. The
  // tickets registered here pair each uid with the session name and ticket that demo(), demoUid()
  // and tester() send, so those records pass the session check.
  void SetUp() override {
    SandboxTest::SetUp();
    host_ = std::make_unique<sim::ServiceHost>();
    std::string error;
    ASSERT_TRUE(host_->start(0, sim::ServiceData::defaultDataDir(), &error)) << error;
    service().setClock([this] { return now_.load(); });
    service().tickets().add("10001", sessionName("demo"), demoTicket_);
    service().tickets().add("10002", sessionName("mailfan"), testerTicket_);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", host_->port());
    client_->set_read_timeout(10);
  }

  sim::ServiceInterface& service() { return host_->service(); }

  // The session record `sso_verify` as the commands copy it.
  Fields demo() const {
    // Identifies the user by "id" and carries "platform", matching commands such as
    // GetUserLoginInfo and BindMobile.
    return {{"id", "10001"},
            {"ST", demoTicket_},
            {"platform", "2"},
            {"srv_id", "30010"},
            {"userName", sessionName("demo")}};
  }
  // The same demo session keyed by "uid" and without "platform", for the commands that read the
  // user that way.
  Fields demoUid() const {
    return {{"uid", "10001"},
            {"ST", demoTicket_},
            {"srv_id", "30010"},
            {"userName", sessionName("demo")}};
  }
  // The tester account's record, in the same shape as demo(). Its ticket belongs only to 10002.
  Fields tester() const {
    return {{"id", "10002"},
            {"ST", testerTicket_},
            {"platform", "2"},
            {"srv_id", "30010"},
            {"userName", sessionName("mailfan")}};
  }

  // GET sends the fields as query parameters and POST sends them as a form body. The raw result is
  // returned so that callers can inspect the status themselves.
  httplib::Result send(const std::string& command, Fields fields, bool get = false) {
    fields["command"] = command;
    httplib::Params params(fields.begin(), fields.end());
    return get ? client_->Get(sim::ServiceInterface::kPath, params, httplib::Headers{})
               : client_->Post(sim::ServiceInterface::kPath, params);
  }

  // The whole envelope of a command's reply.
  Json call(const std::string& command, Fields fields = {}, bool get = false) {
    // A missing reply, a status other than 200, a content type other than application/json, or a
    // body that is not JSON is recorded as a failure. The first and last of these also yield an
    // empty Json.
    auto result = send(command, std::move(fields), get);
    if (!result) {
      ADD_FAILURE() << command << ": no reply";
      return Json();
    }
    EXPECT_EQ(result->status, 200) << command;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json") << command;
    auto parsed = platform::parseJson(result->body);
    if (!parsed) ADD_FAILURE() << command << ": not JSON: " << result->body;
    return parsed.value_or(Json());
  }

  // Expects code 0 and returns the content member, or an empty Json when it is missing.
  Json content(const std::string& command, Fields fields = {}, bool get = false) {
    Json reply = call(command, std::move(fields), get);
    EXPECT_EQ(reply.value("code", -1), 0) << command << ": " << reply.dump();
    return reply.value("content", Json());
  }

  // Members are initialised before SetUp runs, so both tickets already exist when SetUp registers
  // them.
  std::atomic<double> now_{testsupport::kTestEpoch};
  std::string demoTicket_ = ticket(1);
  std::string testerTicket_ = ticket(2);
  std::unique_ptr<sim::ServiceHost> host_;
  std::unique_ptr<httplib::Client> client_;
};

// Every command of the catalogue, answered in its envelope and family with the keys (and their
// kinds) that the screens read. Rows run in order on one server; some set up what they need.
TEST_F(ServiceInterfaceTest, EveryCommandAnswersWithTheKeysTheScreensRead) {
  // Each key reads "path:kind". code is the envelope code the row expects, and get sends the row
  // as a query.
  struct Row {
    std::string command;
    std::function<Fields()> fields;
    std::vector<std::string> keys;
    int code = 0;
    bool get = false;
  };
  // fixed wraps a map in a lambda that returns a copy. Rows written as lambdas instead build their
  // fields when their turn comes, after earlier rows have run, so they can call other commands and
  // read codes the service has sent.
  auto fixed = [](Fields fields) { return [fields] { return fields; }; };
  // PNG's eight-byte signature followed by filler. It is Base64-encoded into UploadImageFile's
  // "data" field.
  const std::string png = "\x89PNG\r\n\x1a\n-head-";
  std::vector<Row> rows = {
      {"GetUserLoginInfo",
       fixed(with(demo(), {{"kind", "0"}, {"devid", "1773108000ABCDEF"}})),
       {"baseInfo.UserId:text", "baseInfo.UserName:text", "baseInfo.NickName:text",
        "baseInfo.UserImage:text", "baseInfo.IsBindMobile:number", "baseInfo.Mobile:text",
        "baseInfo.SaferFlag:number", "vipLk.level:number", "imip:text", "tongBao.balance:number",
        "points.balance:number"}},
      {"VrkAutoLogin",
       fixed({{"ST", demoTicket_},
              {"platform", "2"},
              {"srv_id", "30010"},
              {"userName", sessionName("demo")},
              {"key", "VRKDEMOQRKEY0001"}}),
       {}},
      {"UploadImageFile",
       fixed({{"UserId", "10001"},
              {"ST", demoTicket_},
              {"platform", "2"},
              {"srv_id", "30010"},
              {"userName", sessionName("demo")},
              {"data", sim::ServiceCodec::base64Encode(png)}}),
       {"image:text"}},
      {"UpdatePWD",
       fixed({{"UserId", "10001"},
              {"ST", demoTicket_},
              {"platform", "2"},
              {"OldPwd", aes("demo1234")},
              {"NewPwd", aes("demo5678")},
              {"SecPwd", aes("")}}),
       {}},
      {"CheckAccountSecPwdByUserId",
       fixed({{"platform", "2"}, {"UserId", "10002"}}),
       {"HasSecPwd:number"}},
      {"CheckSecurityQuestionByUserId",
       fixed({{"id", "10002"}, {"platform", "2"}}),
       {"question:text"}},
      {"SetSecurityQuestionByUserId",
       fixed(with(demo(), {{"question", "你的出生地是？"}, {"answer", "上海市徐汇区"}})),
       {}},
      {"BindMobile",
       fixed(with(demo(), {{"mobile", "13700137000"}, {"userId", "10001"}})),
       {"bid:number"}},
      {"CheckBindVerificationCode",
       [&] {
         // The request carries userId but not id. A BindMobile to a second number produces the
         // bid, and service().smsCode supplies the code just sent to that number.
         Fields request = with(demo(), {{"userId", "10001"}});
         request.erase("id");
         auto bid = content("BindMobile", with(request, {{"mobile", "13700137001"}}))["bid"];
         return with(request, {{"bid", platform::jsonText(bid)},
                               {"verificationCode", *service().smsCode("13700137001")}});
       },
       {}},
      {"switchsms",
       fixed(with(demoUid(), {{"phone", "13700137001"}, {"set", "1024"}, {"to", "1"}})),
       {"vid:number", "sign:text"}},
      {"appsafercfg",
       [&] {
         // The switchsms row has already sent a code to 13700137001, so the clock moves 61 seconds
         // before this second switchsms to that number. Its vid, sign and new code feed
         // appsafercfg.
         now_ = now_ + 61;
         auto sent =
             content("switchsms",
                     with(demoUid(), {{"phone", "13700137001"}, {"set", "1024"}, {"to", "1"}}));
         return with(demoUid(), {{"set", "1024"},
                                 {"to", "1"},
                                 {"vercode", *service().smsCode("13700137001")},
                                 {"vid", platform::jsonText(sent["vid"])},
                                 {"sign", platform::jsonText(sent["sign"])}});
       },
       {"SaferFlag:number"}},
      {"UnbindMobile",
       fixed(with(tester(), {{"mobile", "13800138000"}, {"userId", "10002"}})),
       {"bid:number"}},
      {"CheckUnbindVerificationCode",
       [&] {
         // The UnbindMobile row has just sent to 13800138000, so the clock moves 61 seconds before
         // sending to that number again, and the new code and bid feed the check.
         now_ = now_ + 61;
         Fields request = with(tester(), {{"userId", "10002"}});
         auto bid = content("UnbindMobile", with(request, {{"mobile", "13800138000"}}))["bid"];
         return with(request, {{"bid", platform::jsonText(bid)},
                               {"verificationCode", *service().smsCode("13800138000")}});
       },
       {}},
      {"ndvc",
       [&] {
         // Marking 10002 as bound to a mobile makes GetUserLoginInfo from an unseen devid answer
         // 7007 with a take and a mobile, and that take is ndvc's only field.
         service().patchAccount("10002", {{"IsBindMobile", 1}, {"Mobile", "13800138000"}});
         Json reply = call("GetUserLoginInfo", with(tester(), {{"kind", "0"}, {"devid", "D1"}}));
         EXPECT_EQ(reply["code"], 7007);
         EXPECT_TRUE(reply["content"]["take"].is_string());
         EXPECT_TRUE(reply["content"]["mobile"].is_string());
         return Fields{{"take", platform::jsonText(reply["content"]["take"])}};
       },
       {"vid:number", "sign:text"}},
      {"chkndvc",
       [&] {
         // A second new device, "D2", gets a fresh take. ndvc then sends a code, and chkndvc is
         // answered with that vid, sign and the code.
         Json reply = call("GetUserLoginInfo", with(tester(), {{"kind", "0"}, {"devid", "D2"}}));
         auto sent = content("ndvc", {{"take", platform::jsonText(reply["content"]["take"])}});
         return Fields{{"vid", platform::jsonText(sent["vid"])},
                       {"vercode", *service().smsCode("13800138000")},
                       {"sign", platform::jsonText(sent["sign"])}};
       },
       {}},
      {"appchkret",
       [&] {
         // Queues a kind-13 personal message for 10001 with optid 8801, sign "s8801" and a
         // 300-second timeout, so the appchkret row has an operation to answer.
         service().postPersonalMessage(
             "10001", 13, {{"optid", 8801}, {"optsign", "s8801"}, {"opttimeout", 300}});
         return with(demoUid(), {{"optid", "8801"}, {"optrst", "1"}, {"optsign", "s8801"}});
       },
       {}},
      {"GetAllRechargeType", fixed({}), {"data.info.0.Rebate:number"}},
      {"RechargeAlipay_Srv",
       fixed({{"platform", "2"},
              {"userName", "demo"},
              {"total_fee", "90"},
              {"voucher_typeid", "1"},
              {"voucher_itemid", "900101"},
              {"voucher_num", "1"}}),
       {":text"}},
      {"CheckRechargeOrderByOrderId",
       [&] {
         // The order reply is a text of "&"-joined parts. The third part, trimmed by
         // platform::trim with the characters of out_trade_no=" as its second argument, is taken
         // as the order id.
         Json order = content("RechargeAlipay_Srv",
                              {{"platform", "2"}, {"userName", "demo"}, {"total_fee", "30"}});
         std::string id =
             platform::trim(platform::split(order.get<std::string>(), "&")[2], "out_trade_no=\"");
         return Fields{{"orderId", id}, {"userId", "10001"}};
       },
       {"Total_fee:number", "DepositQty:number"}},
      {"chkvoucher",
       fixed(demoUid()),
       {"ResCode:number", "RowCount:number", "Infos.0.ItemTypeId:number", "Infos.0.ItemId:number",
        "Infos.0.DisableTime:number", "TELK_VoucherType.0.TypeId:number",
        "TELK_VoucherType.0.Title:text", "TELK_VoucherType.0.Desc:text"}},
      {"calcvoucher",
       // The order above holds the type-1 voucher until it is paid.
       fixed({{"uid", "10001"}, {"money", "200"}, {"vouid", "2"}}),
       {"Discount:number"}},
      {"QueryPersonMsgID",
       fixed({{"mid", "0"}, {"uid", "10001"}}),
       {"maxid:number", "count:number"}},
      {"GetPersonMsg",
       fixed(with(demoUid(), {{"mid", "112"}})),
       {"msgs.0.mid:number", "msgs.0.subType:number", "msgs.0.date:number", "msgs.0.msg:text"}},
      {"GetSystemMsgList",
       fixed({{"mid", "3"}}),
       {"msgs.0.title:text", "msgs.0.date:text", "msgs.0.Msg:text"}},
      {"QuerySystemMsgID", fixed({{"mid", "0"}}), {"maxid:number", "count:number"}},
      {"FeedBack",
       fixed(with(demo(), {{"content", sim::ServiceCodec::base64Encode("界面很好用")}})),
       {}},
      {"UpdateDevice",
       fixed(with(demo(), {{"id", "10001"}, {"device", "ios"}, {"token", "a1b2c3"}})),
       {}},
      {"RemoveDevice",
       fixed({{"id", "10001"}, {"platform", "2"}, {"device", "ios"}, {"token", "a1b2c3"}}),
       {}},
      {"headimgs", fixed({{"uids", "20001,10001"}}), {"0.id:text", "0.img:text"}},
      {"VersionIos",
       fixed({{"curver", "2.3.0"}}),
       {"LATEST_VERSION:text", "descri:text", "force:number"}},
      {"GetNewsCategorys", fixed({}), {"cats.0.id:number", "cats.0.name:text"}, 0, true},
      {"GetNewsListByPage",
       fixed({{"CategoryIds", "1"}, {"PageIndex", "1"}, {"PageSize", "10"}}),
       {"NewsList.0.news_titlePic:text", "NewsList.0.News_Title:text", "NewsList.0.News_URL:text",
        "NewsList.0.AddDate:text"},
       0,
       true},
      {"GetVideoCategorys",
       fixed({}),
       {"0.categoryId:number", "0.categoryName:text", "0.itemId:number"},
       0,
       true},
      {"VideoListByPage",
       fixed({{"itemid", "1"}, {"cateid", "1"}, {"pagesize", "10"}, {"page", "1"}}),
       {"VideoList.0.videoPic:text", "VideoList.0.videoTitle:text", "VideoList.0.videoUrl:text"},
       0,
       true},
      {"Favors",
       fixed({{"topn", "3"}}),
       {"0.videoTitle:text", "0.videoPic:text", "0.videoUrl:text", "0.createTime:text",
        "0.categoryIds:any", "2:object"}},
      {"TopNews",
       fixed({{"CategoryIds", "1,2,3,4,9"}, {"TopN", "3"}}),
       {"0.News_Title:text", "0.news_titlePic:text", "0.News_URL:text", "0.AddDate:text",
        "0.Category_Id:number", "2:object"}},
      {"vrkscore", fixed({{"uid", "10001"}}), {"info.TL:number", "info.Win:number"}},
      {"herolist",
       fixed({}),
       {"0.hid:number", "0.hName:text", "0.hType:number", "0.hImage:text", "0.hForces:number",
        "0.hMap:number", "0.gHid:text"}},
      {"heroinfo",
       fixed({{"heroid", "1"}}),
       {"hinfo.hName:text", "hinfo.hSyn:text", "hinfo.hStrong:any", "hinfo.strongAdd:any",
        "hinfo.skImage4:text", "hinfo.skName1:text", "hinfo.skInfo1:text", "hinfo.hInfo:text",
        "hinfo.lskImage1:text", "hinfo.lskName1:text", "hinfo.lskInfo1:text", "hinfo.lsk1L4:text",
        "rItems.0.iPic:text", "rItems.0.iName:text", "rItems.0.itemId:number"}},
      {"itemlist",
       fixed({}),
       {"0.itemId:number", "0.iName:text", "0.iPic:text", "0.iTypeStr:text", "0.iShopStr:text"}},
      {"iteminfo",
       fixed({{"itemid", "1102"}}),
       {"iteminfo.iName:text", "iteminfo.iPic:text", "iteminfo.iTypeStr:text",
        "iteminfo.price:number", "iteminfo.intro:text", "pItems.0.itemId:number",
        "cItems.0.iPic:text", "cItems.0.iName:text"}},
      {"hqitems",
       fixed({{"item", "1"},
              {"itemtype", "1"},
              {"itemquality", "1"},
              {"attrtype", "1"},
              {"attr", "1"}}),
       {"vers.0.name:text", "vers.0.ver:number", "items.0.itemid:number", "items.0.icon:text",
        "items.0.explain:text", "types.0.ishunqi:number", "quals.0.qualname:text",
        "attrtypes.0.id:number", "attrtypes.0.valuetype:number", "attrshow.0.attrid:number",
        "attrshow.0.type:number", "attrshow.0.explain:text"}},
      {"skins",
       fixed(demoUid()),
       {"Skins.0.skin.sHid:number", "Skins.0.skin.sName:text", "Skins.0.skin.sId:number",
        "Skins.0.skin.sHname:text", "Skins.0.skin.sItemId:number", "Skins.0.skin.sImg:text",
        "Skins.0.disableTime:number"}},
      {"actgetall",
       fixed({{"city", "上海市"}, {"ps", "10"}, {"pi", "1"}}),
       {"ResponseCode:number", "ResponseMessage:text", "ResponseData.0.ActInfo.ActId:number",
        "ResponseData.0.ActInfo.ActStatus:number", "ResponseData.0.ActInfo.StartTime:text",
        "ResponseData.0.ActInfo.LocalEntryCount:number", "ResponseData.0.ActInfo.Area:text",
        "ResponseData.0.ActivePicList.0.PicUrl:text", "ResponseData.0.ActEndPicList:array",
        "ResponseData.0.ActiveAwardList.0.AwardName:text",
        "ResponseData.0.ActiveAwardList.0.AwardCount:number"}},
      {"actgetjoin",
       fixed({{"uid", "10001"}, {"as", "0"}, {"ps", "10"}, {"pi", "1"}}),
       {"ResponseCode:number", "ResponseData.0.ActInfo.ActName:text"}},
      {"actgetcreate",
       fixed({{"uid", "10003"}, {"as", "0"}, {"ps", "10"}, {"pi", "1"}}),
       {"ResponseCode:number", "ResponseData.0.ActInfo.DisplayName:text"}},
      {"actreg",
       fixed(with(demoUid(), {{"area", "上海市"}, {"actid", "1001"}})),
       {"ResponseCode:number", "ResponseMessage:text", "ResponseData:null"}},
      {"actsign", fixed(with(demoUid(), {{"actid", "1003"}})), {"ResponseCode:number"}},
      {"actgetsignupinfo",
       fixed({{"uid", "10001"}, {"actid", "1003"}}),
       {"ResponseCode:number", "ResponseData.SignIn:number"}},
      {"actcancelreg",
       fixed(with(demoUid(), {{"area", "上海市"}, {"actid", "1001"}})),
       {"ResponseCode:number"}},
      {"AwardType", fixed({}), {"types.0.type:text", "types.0.name:text", "types.0.describe:text"}},
      {"AwardCheck", fixed(with(demoUid(), {{"awardtype", "hufu"}})), {"rst:number", "num:number"}},
      {"AwardGet", fixed(with(demoUid(), {{"awardtype", "hufu"}})), {"rst:number"}},
      {"dailyhb",
       fixed(demoUid()),
       {"code:number", "data.1.AwardName:text", "data.1.Amount:number", "message:text"}},
      {"chkdailyhb", fixed(demoUid()), {"code:number", "data:number"}},
      {"2016hongbao", fixed(with(demoUid(), {{"hbtype", "1"}})), {"code:number", "message:text"}},
      {"2016hbchk", fixed(with(demoUid(), {{"hbtype", "2"}})), {"code:number"}},
      {"chkdailyoneyuan", fixed({{"uid", "10001"}}), {":object"}},
      {"dailyoneyuan_Srv",
       fixed({{"userName", "demo"},
              {"orderId", "TELK202603101000001234567890123456"},
              {"uid", "10001"}}),
       {":text"}},
      {"tygift",
       fixed({{"uid", "10001"}, {"ST", demoTicket_}, {"srv_id", "30010"}, {"userName", "demo"}}),
       {"ResponseCode:number", "ResponseMessage:text"}},
      {"chklucky", fixed({{"uid", "10001"}}), {"rst:number"}},
  };

  // Rows share one server and run in table order. Each row's fields() is called only at its turn,
  // and an ASSERT on the code stops the sweep at the first failure, since later rows build on
  // earlier ones.
  std::set<std::string> swept;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.command);
    swept.insert(row.command);
    Json reply = call(row.command, row.fields(), row.get);
    ASSERT_EQ(reply.value("code", -1), row.code) << reply.dump();
    EXPECT_TRUE(reply["msg"].is_string());
    ASSERT_TRUE(reply.contains("content"));
    for (const auto& key : row.keys) {
      // The split is at the last colon, so "2:object" checks element 2 and ":text" checks content
      // itself. On a missing path, up to 400 characters of content are printed.
      auto colon = key.rfind(':');
      const Json* value = at(reply["content"], key.substr(0, colon));
      ASSERT_NE(value, nullptr) << key << " in " << reply["content"].dump().substr(0, 400);
      EXPECT_TRUE(hasKind(*value, key.substr(colon + 1))) << key << ": " << value->dump();
    }
  }
  // The swept set must equal the service's command list, so a command the service adds without a
  // row here, or a row for a command it lacks, fails the test.
  auto known = service().commands();
  EXPECT_EQ(swept, std::set<std::string>(known.begin(), known.end()));
}

// Both an unknown command name and a POST with no fields at all get code 1002 inside a JSON
// envelope.
TEST_F(ServiceInterfaceTest, UnknownOrMissingCommandIsRefusedInTheEnvelope) {
  EXPECT_EQ(call("NoSuchCommand")["code"], 1002);
  auto result = client_->Post(sim::ServiceInterface::kPath, httplib::Params{});
  ASSERT_TRUE(result);
  EXPECT_EQ(platform::parseJson(result->body).value()["code"], 1002);
}

// A command that carries a session is answered only for the ticket of the account it names.
TEST_F(ServiceInterfaceTest, WrongMissingOrForeignTicketGetsLoginExpired) {
  // Each of these commands carries a session for the demo account. It must pass with its own
  // ticket, and fail with 1100 when given an unregistered ticket(9), no ST, or the tester's
  // ticket.
  const std::map<std::string, Fields> sessionCommands = {
      {"GetUserLoginInfo", with(demo(), {{"kind", "-1"}, {"devid", "x"}})},
      {"BindMobile", with(demo(), {{"mobile", "13700137000"}, {"userId", "10001"}})},
      {"skins", demoUid()},
      {"actreg", with(demoUid(), {{"actid", "1001"}, {"area", "上海市"}})},
      {"AwardGet", with(demoUid(), {{"awardtype", "hufu"}})},
      {"GetPersonMsg", with(demoUid(), {{"mid", "112"}})},
      {"VrkAutoLogin", {{"ST", demoTicket_}, {"userName", sessionName("demo")}, {"key", "k"}}},
      {"UpdatePWD", {{"UserId", "10001"}, {"ST", demoTicket_}, {"OldPwd", aes("nope99")}}},
  };
  for (const auto& [command, fields] : sessionCommands) {
    SCOPED_TRACE(command);
    EXPECT_NE(call(command, fields)["code"], 1100);
    EXPECT_EQ(call(command, with(fields, {{"ST", ticket(9)}}))["code"], 1100);
    Fields noTicket = fields;
    noTicket.erase("ST");
    EXPECT_EQ(call(command, noTicket)["code"], 1100);
    // The tester's ticket does not belong to the demo account.
    EXPECT_EQ(call(command, with(fields, {{"ST", testerTicket_}}))["code"], 1100);
  }
  // Sent with or without a session: checked only when a ticket comes along.
  Fields feedback = {{"content", sim::ServiceCodec::base64Encode("好")}};
  // FeedBack with no session fields passes, but with the demo session and a wrong ticket it gets
  // 1100. UpdateDevice with id "0" and no ticket passes.
  EXPECT_EQ(call("FeedBack", feedback)["code"], 0);
  EXPECT_EQ(call("FeedBack", with(with(demo(), feedback), {{"ST", ticket(9)}}))["code"], 1100);
  EXPECT_EQ(call("UpdateDevice", {{"id", "0"}, {"device", "ios"}, {"token", "t"}})["code"], 0);
  // A user id the ticket fits does not make the ticket another account name's.
  EXPECT_EQ(call("VrkAutoLogin", {{"id", "10001"},
                                  {"ST", demoTicket_},
                                  {"userName", sessionName("mailfan")},
                                  {"key", "k"}})["code"],
            1100);
  // No session fields: no check.
  EXPECT_EQ(call("GetAllRechargeType", {})["code"], 0);

  // A revoked ticket expires the login; an injected check replaces the registered tickets.
  service().tickets().revoke("10001");
  // Once 10001's ticket is revoked, a request that was valid before gets 1100.
  EXPECT_EQ(call("skins", demoUid())["code"], 1100);
  // The injected check accepts only uid 10001 with ticket "from-login-host", which no registered
  // ticket matches, so the code-0 answer that follows comes from this check.
  service().setSessionCheckById([](const std::string& id, const std::string& st) {
    return id == "10001" && st == "from-login-host";
  });
  EXPECT_EQ(call("skins", with(demoUid(), {{"ST", "from-login-host"}}))["code"], 0);
}

// A ticket registered for uid 10042, unknown to the data set, yields an account whose UserName is
// the session name decoded and whose IsBindMobile is 0.
TEST_F(ServiceInterfaceTest, AccountTheLoginHostKnowsIsMadeFromTheTemplate) {
  service().tickets().add("10042", sessionName("newcomer"), "t42");
  Json info = content("GetUserLoginInfo", {{"id", "10042"},
                                           {"ST", "t42"},
                                           {"platform", "2"},
                                           {"srv_id", "30010"},
                                           {"userName", sessionName("newcomer")},
                                           {"kind", "0"},
                                           {"devid", "d"}});
  EXPECT_EQ(info["baseInfo"]["UserId"], "10042");
  EXPECT_EQ(info["baseInfo"]["UserName"], "newcomer");
  EXPECT_EQ(info["baseInfo"]["IsBindMobile"], 0);
  // Without a session the sim knows no such user.
  EXPECT_EQ(call("vrkscore", {{"uid", "10077"}})["code"], 0);
  // For uid 10077, which has no ticket, vrkscore still answers 0, but CheckAccountSecPwdByUserId
  // answers 1003.
  EXPECT_EQ(call("CheckAccountSecPwdByUserId", {{"UserId", "10077"}})["code"], 1003);
}

}  // namespace
