// What every command puts on the wire, with a session and without one, as the simulated
// service interface received it.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/toolbox/AES.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Text.h"
#include "tests/app/service/service_client_fixture.h"

namespace servicetest {
namespace {

using Call =
    std::function<void(AFNetWorkTool&, AFNetWorkTool::SuccessBlock, AFNetWorkTool::FailureBlock)>;

// One table row: the command name the sim logs the request under, the HTTP method it must arrive
// with, a call that triggers it on the client, and the exact field sets expected logged in and
// logged out, always excluding the "command" field itself.
struct CommandCase {
  std::string name;
  std::string command;
  std::string method;
  // Receives the client and the success and failure callbacks that send() builds, so every row
  // reports into the same Outcome counters.
  Call call;
  Fields withSession;
  // An empty set here means the logged-out request carries nothing but its command field.
  Fields withoutSession;
};

// Folds the parts together in order with insert; in every table below the parts share no key, so
// the order of parts does not change the result.
Fields merge(std::initializer_list<Fields> parts) {
  Fields out;
  for (const auto& part : parts) out.insert(part.begin(), part.end());
  return out;
}

// The expected ciphertext comes from the same call the client is expected to use, so a row only
// matches if encrypting the same text twice gives the same output.
std::string aes(const std::string& text) { return varsk::AES::AES128ParmEncrypt(text).value(); }

// Building blocks for the expected sets; "id", "uid", "UserId" and "userId" are distinct keys, and
// each command is checked against the one it actually sends.
const Fields kId = {{"id", kUserId}};
const Fields kTicketField = {{"ST", kTicket}};
const Fields kPlatform = {{"platform", "2"}};
const Fields kServiceId = {{"srv_id", "30010"}};
const Fields kName = {{"userName", kSessionName}};
const Fields kUid = {{"uid", kUserId}};
// Logged out, commands that carry a uid still send it, as "0", rather than leaving it out.
const Fields kNoUid = {{"uid", "0"}};
// The four session fields most account commands send together; the shorter combinations below drop
// platform or userName for the commands that send fewer.
const Fields kTicketPlatformServiceName = merge({kTicketField, kPlatform, kServiceId, kName});
const Fields kTicketServiceName = merge({kTicketField, kServiceId, kName});
const Fields kTicketService = merge({kTicketField, kServiceId});
const Fields kWholeSession = merge({kId, kTicketPlatformServiceName});
// Device commands send these two fields in both states; only the id beside them changes.
const Fields kDevice = {{"device", "ios"}, {"token", kDeviceToken}};

// Rebuilt on each call, so the loop in the test owns its own copy of every row and captured value.
std::vector<CommandCase> commandCases() {
  using S = AFNetWorkTool::SuccessBlock;
  using F = AFNetWorkTool::FailureBlock;
  // The explicit length of 10 keeps the embedded nul byte and everything after it; built from the
  // literal alone, the string would end at the nul.
  const std::string png("\x89PNG\r\n\x1a\n\0\xff", 10);
  // Rows are grouped by area; within a group, logged-out sets keep only the command's own
  // arguments, plus uid "0" or id "0" where the command always sends an id.
  return {
      // Account and security.
      {"QRCodeLogin",
       "VrkAutoLogin",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.QRCodeLoginWithKey("VRKDEMOQRKEY0001", s, f, false); },
       merge({kTicketPlatformServiceName, {{"key", "VRKDEMOQRKEY0001"}}}),
       {{"key", "VRKDEMOQRKEY0001"}}},
      {"UploadHead",
       "UploadImageFile",
       "POST",
       [png](AFNetWorkTool& c, S s, F f) { c.uploadUserHeadWithData(png, s, f, false); },
       merge({{{"UserId", kUserId}}, kTicketPlatformServiceName, {{"data", "iVBORw0KGgoA/w=="}}}),
       {{"data", "iVBORw0KGgoA/w=="}}},
      {"ChangePassword",
       "UpdatePWD",
       "POST",
       [](AFNetWorkTool& c, S s, F f) {
         // An empty second password is still encrypted and sent as SecPwd, unlike the nullopt case
         // in the next row, which leaves the field out.
         c.changePwdWithOld("demo1234", "newpass99", "", s, f, false);
       },
       merge({{{"UserId", kUserId}},
              kTicketField,
              kPlatform,
              {{"OldPwd", aes("demo1234")}, {"NewPwd", aes("newpass99")}, {"SecPwd", aes("")}}}),
       {{"OldPwd", aes("demo1234")}, {"NewPwd", aes("newpass99")}, {"SecPwd", aes("")}}},
      {"ChangePasswordWithoutOldOrSecond",
       "UpdatePWD",
       "POST",
       [](AFNetWorkTool& c, S s, F f) {
         // With std::nullopt for the old and second passwords, only NewPwd is expected, so absent
         // values are dropped and not sent as encrypted empty text.
         c.changePwdWithOld(std::nullopt, "newpass99", std::nullopt, s, f, false);
       },
       merge({{{"UserId", kUserId}}, kTicketField, kPlatform, {{"NewPwd", aes("newpass99")}}}),
       {{"NewPwd", aes("newpass99")}}},
      {"CheckSecondPassword",
       "CheckAccountSecPwdByUserId",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.checkSecPwdSuccess(s, f, false); },
       merge({kPlatform, {{"UserId", kUserId}}}),
       {}},
      {"QueryQuestion",
       "CheckSecurityQuestionByUserId",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.queryPwdQuestionWithSuccess(s, f, false); },
       merge({kId, kPlatform}),
       {}},
      {"SetQuestion",
       "SetSecurityQuestionByUserId",
       "POST",
       [](AFNetWorkTool& c, S s, F f) {
         // Question and answer are expected verbatim as the same UTF-8 text, whereas the Feedback
         // row below expects its content in an encoded form, not the raw text.
         c.setPwdQuestionWithQuestion("你的出生地是？", "上海", s, f, false);
       },
       merge({kWholeSession, {{"question", "你的出生地是？"}, {"answer", "上海"}}}),
       {{"question", "你的出生地是？"}, {"answer", "上海"}}},
      {"BindMobile",
       "BindMobile",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getSMSWithPhone("13900001111", s, f, false); },
       merge({{{"mobile", "13900001111"}}, kTicketPlatformServiceName, {{"userId", kUserId}}}),
       {{"mobile", "13900001111"}}},
      {"CheckBindCode",
       "CheckBindVerificationCode",
       "POST",
       // A code typed as "012345" reaches the client as the integer 12345.
       [](AFNetWorkTool& c, S s, F f) { c.checkSMSWithBid(7, std::stoi("012345"), s, f, false); },
       merge({{{"verificationCode", "12345"}, {"bid", "7"}},
              kTicketPlatformServiceName,
              {{"userId", kUserId}}}),
       {{"verificationCode", "12345"}, {"bid", "7"}}},
      {"UnbindMobile",
       "UnbindMobile",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getSMSWithChangePhone("13800138000", s, f, false); },
       merge({{{"mobile", "13800138000"}}, kTicketPlatformServiceName, {{"userId", kUserId}}}),
       {{"mobile", "13800138000"}}},
      {"CheckUnbindCode",
       "CheckUnbindVerificationCode",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.checkChangeSMSWithBid(8, 2468, s, f, false); },
       merge({{{"verificationCode", "2468"}, {"bid", "8"}},
              kTicketPlatformServiceName,
              {{"userId", kUserId}}}),
       {{"verificationCode", "2468"}, {"bid", "8"}}},
      {"MessageReminder", "appsafercfg", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.appsafercfgWithset(1024, 1, s, f, false); },
       merge({kUid, kTicketService, {{"set", "1024"}, {"to", "1"}}}),
       merge({kNoUid, {{"set", "1024"}, {"to", "1"}}})},
      {"SecureLoginSms", "switchsms", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.switchsmsWithNum("13800138000", 512, 0, s, f, false); },
       merge({kUid, kTicketService, {{"phone", "13800138000"}, {"set", "512"}, {"to", "0"}}}),
       merge({kNoUid, {{"phone", "13800138000"}, {"set", "512"}, {"to", "0"}}})},
      {"SecureLoginSwitch", "appsafercfg", "POST",
       [](AFNetWorkTool& c, S s, F f) {
         // Shares the command "appsafercfg" with the MessageReminder row; since send() clears the
         // log first, the lookup by command only finds this row's request.
         c.appsafercfgForSecurityWithset(512, 1, 246810, 3, "c0ffee", s, f, false);
       },
       merge({kUid,
              kTicketService,
              {{"set", "512"},
               {"to", "1"},
               {"vercode", "246810"},
               {"vid", "3"},
               {"sign", "c0ffee"}}}),
       merge({kNoUid,
              {{"set", "512"},
               {"to", "1"},
               {"vercode", "246810"},
               {"vid", "3"},
               {"sign", "c0ffee"}}})},
      {"NewDeviceCode",
       "ndvc",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.ndvcWithTake("take-1", s, f, false); },
       {{"take", "take-1"}},
       {{"take", "take-1"}}},
      {"NewDeviceCheck",
       "chkndvc",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.ndvcWithVid(3, 246810, "c0ffee", s, f, false); },
       {{"vid", "3"}, {"vercode", "246810"}, {"sign", "c0ffee"}},
       {{"vid", "3"}, {"vercode", "246810"}, {"sign", "c0ffee"}}},
      {"OperationAnswer", "appchkret", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.appchkretWithOPtId(77, 1, "sig77", s, f, false); },
       merge({kUid, kTicketService, {{"optid", "77"}, {"optsign", "sig77"}, {"optrst", "1"}}}),
       merge({kNoUid, {{"optid", "77"}, {"optsign", "sig77"}, {"optrst", "1"}}})},

      // Payment.
      {"RechargeTypes",
       "GetAllRechargeType",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getRechargeWithSuccess(s, f, false); },
       {},
       {}},
      {"RechargeOrder",
       "RechargeAlipay_Srv",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.alipayWithMoney(9.9f, 1, 900101, 1, s, f, false); },
       merge({kPlatform,
              {{"userName", "demo"},
               {"total_fee", "9.9"},
               {"linkAddr", "13800138000"},
               {"voucher_typeid", "1"},
               {"voucher_itemid", "900101"},
               {"voucher_num", "1"}}}),
       {{"total_fee", "9.9"},
        {"voucher_typeid", "1"},
        {"voucher_itemid", "900101"},
        {"voucher_num", "1"}}},
      {"RechargeOrderDetail",
       "CheckRechargeOrderByOrderId",
       "POST",
       [](AFNetWorkTool& c, S s, F f) {
         // The order id travels as given, and userId is added only when a session is stored.
         c.alipayDetailWithOrderId("20260310100000123", s, f, false);
       },
       {{"orderId", "20260310100000123"}, {"userId", kUserId}},
       {{"orderId", "20260310100000123"}}},
      {"Vouchers", "chkvoucher", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.chkvoucherSuccess(s, f, false); },
       merge({kUid, kTicketServiceName}), kNoUid},
      {"VoucherDiscount", "calcvoucher", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.calcvoucherWithMoney(50.5f, 1, s, f, false); },
       merge({kUid, {{"money", "50.5"}, {"vouid", "1"}}}),
       merge({kNoUid, {{"money", "50.5"}, {"vouid", "1"}}})},

      // Messages, feedback and devices.
      {"NewestPersonalMessage",
       "QueryPersonMsgID",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.QueryPersonMsgIDWithId(12, s, f, false); },
       {{"mid", "12"}, {"uid", kUserId}},
       {{"mid", "12"}}},
      {"PersonalMessages",
       "GetPersonMsg",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.GetPersonMsgWithId(12, s, f, false); },
       merge({{{"mid", "12"}, {"uid", kUserId}}, kTicketServiceName}),
       {{"mid", "12"}}},
      {"SystemMessages",
       "GetSystemMsgList",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getSysMsgListWithMid(3, s, f, false); },
       {{"mid", "3"}},
       {{"mid", "3"}}},
      {"NewestSystemMessage",
       "QuerySystemMsgID",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.querySysMsgIDWithId(3, s, f, false); },
       {{"mid", "3"}},
       {{"mid", "3"}}},
      {"Feedback",
       "FeedBack",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.upFeedBackWithContent("闪退了 crash?", s, f, false); },
       merge({kWholeSession, {{"content", "6Zeq6YCA5LqGIGNyYXNoPw=="}}}),
       {{"content", "6Zeq6YCA5LqGIGNyYXNoPw=="}}},
      {"RegisterToken", "UpdateDevice", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.registerTokenSuccess(s, f, false); },
       merge({kWholeSession, kDevice}), merge({{{"id", "0"}}, kDevice})},
      {"RemoveToken", "RemoveDevice", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.deleteTokenSuccess(s, f, false); },
       merge({kId, kPlatform, kDevice}), merge({{{"id", "0"}}, kDevice})},
      {"HeadImages",
       "headimgs",
       "POST",
       [](AFNetWorkTool& c, S s, F f) {
         // Several users are passed as one comma-joined string and expected unchanged under
         // "uids".
         c.queryUserHeadImgWithUserIds("10001,20001", s, f, false);
       },
       {{"uids", "10001,20001"}},
       {{"uids", "10001,20001"}}},

      // Content.
      {"Version",
       "VersionIos",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getVersionSuccess(s, f, false); },
       {{"curver", platform::Device::appShortVersion()}},
       {{"curver", platform::Device::appShortVersion()}}},
      {"NewsCategories",
       "GetNewsCategorys",
       "GET",
       [](AFNetWorkTool& c, S s, F f) { c.newsCategoryWithSuccess(s, f, false); },
       {},
       {}},
      {"NewsPage",
       "GetNewsListByPage",
       "GET",
       [](AFNetWorkTool& c, S s, F f) { c.newsWithCategoryIds("1,2", 1, 10, s, f, false); },
       {{"CategoryIds", "1,2"}, {"PageSize", "10"}, {"PageIndex", "1"}},
       {{"CategoryIds", "1,2"}, {"PageSize", "10"}, {"PageIndex", "1"}}},
      {"VideoCategories",
       "GetVideoCategorys",
       "GET",
       [](AFNetWorkTool& c, S s, F f) { c.videoCategoryWithSuccess(s, f, false); },
       {},
       {}},
      {"VideoPage",
       "VideoListByPage",
       "GET",
       [](AFNetWorkTool& c, S s, F f) { c.videoListWithItemid(3, 7, 2, 10, s, f, false); },
       {{"itemid", "3"}, {"cateid", "7"}, {"pagesize", "10"}, {"page", "2"}},
       {{"itemid", "3"}, {"cateid", "7"}, {"pagesize", "10"}, {"page", "2"}}},
      {"FavouriteVideos",
       "Favors",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getFavorsVideoWithNums(4, s, f, false); },
       {{"topn", "4"}},
       {{"topn", "4"}}},
      {"TopNews",
       "TopNews",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getFavorsNewsWithNums(5, "1,2", s, f, false); },
       {{"CategoryIds", "1,2"}, {"TopN", "5"}},
       {{"CategoryIds", "1,2"}, {"TopN", "5"}}},
      {"BattleTotals", "vrkscore", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.recordQueryWithUserId(Json(kUserId), s, f, false); },
       kUid, kUid},

      // Encyclopedia.
      {"HeroList",
       "herolist",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getHeroListSuccess(s, f, false); },
       {},
       {}},
      {"HeroDetail",
       "heroinfo",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getHeroDetailWithHeroid(12, s, f, false); },
       {{"heroid", "12"}},
       {{"heroid", "12"}}},
      {"ItemList",
       "itemlist",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getToolsListSuccess(s, f, false); },
       {},
       {}},
      {"ItemDetail",
       "iteminfo",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getToolDetailWithItemid(5, s, f, false); },
       {{"itemid", "5"}},
       {{"itemid", "5"}}},
      {"SoulItems",
       "hqitems",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.hunyuAndCaiLiaoQueryWithSuccess(s, f, false); },
       {{"item", "1"}, {"itemtype", "1"}, {"itemquality", "1"}, {"attrtype", "1"}, {"attr", "1"}},
       {{"item", "1"}, {"itemtype", "1"}, {"itemquality", "1"}, {"attrtype", "1"}, {"attr", "1"}}},
      {"Skins", "skins", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.skinOfHeroWithSuccess(s, f, false); },
       merge({kUid, kTicketService}), kNoUid},

      // Activities.
      {"CityActivities",
       "actgetall",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.allActivityWithCity("上海市", 1, 10, s, f, false); },
       {{"city", "上海市"}, {"ps", "10"}, {"pi", "1"}},
       {{"city", "上海市"}, {"ps", "10"}, {"pi", "1"}}},
      {"JoinedActivities", "actgetjoin", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.joinActivityWithStatus(0, 1, 10, s, f, false); },
       merge({kUid, {{"as", "0"}, {"ps", "10"}, {"pi", "1"}}}),
       merge({kNoUid, {{"as", "0"}, {"ps", "10"}, {"pi", "1"}}})},
      {"CreatedActivities",
       "actgetcreate",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.createActivityWithStatus(1, 2, 10, 10003, s, f, false); },
       {{"uid", "10003"}, {"as", "1"}, {"ps", "10"}, {"pi", "2"}},
       {{"uid", "10003"}, {"as", "1"}, {"ps", "10"}, {"pi", "2"}}},
      {"SignUp", "actreg", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.addActivityWithActid(101, "上海市", s, f, false); },
       merge({{{"area", "上海市"}}, kUid, kTicketServiceName, {{"actid", "101"}}}),
       merge({{{"area", "上海市"}}, kNoUid, {{"actid", "101"}}})},
      {"CheckIn", "actsign", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.finishActivityWithActid(101, s, f, false); },
       merge({kUid, kTicketServiceName, {{"actid", "101"}}}), merge({kNoUid, {{"actid", "101"}}})},
      {"SignUpInfo", "actgetsignupinfo", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.queryActivityInfoWithActid(101, s, f, false); },
       merge({kUid, {{"actid", "101"}}}), merge({kNoUid, {{"actid", "101"}}})},
      {"CancelSignUpWithoutArea", "actcancelreg", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.cancelActWithAcId(101, std::nullopt, s, f, false); },
       merge({kUid, kTicketServiceName, {{"actid", "101"}}}), merge({kNoUid, {{"actid", "101"}}})},

      // Welfare.
      {"AwardTypes",
       "AwardType",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getAwardSuccess(s, f, false); },
       {},
       {}},
      {"AwardCheck",
       "AwardCheck",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getCheckHufuByAwardType("hufu", s, f, false); },
       merge({{{"awardtype", "hufu"}}, kUid, kTicketServiceName}),
       {{"awardtype", "hufu"}}},
      {"AwardGet",
       "AwardGet",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getHufuByAwardType("hufu", s, f, false); },
       merge({{{"awardtype", "hufu"}}, kUid, kTicketServiceName}),
       {{"awardtype", "hufu"}}},
      {"AppGift", "dailyhb", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getAppHBSuccess(s, f, false); },
       merge({kUid, kTicketServiceName}), kNoUid},
      {"AppGiftCheck", "chkdailyhb", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.checkAppHBSuccess(s, f, false); },
       merge({kUid, kTicketServiceName}), kNoUid},
      {"RedPacket", "2016hongbao", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getHongBaoWithType(2, s, f, false); },
       merge({kUid, kTicketServiceName, {{"hbtype", "2"}}}), merge({kNoUid, {{"hbtype", "2"}}})},
      {"RedPacketCheck", "2016hbchk", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.checkHongBaoWithType(2, s, f, false); },
       merge({kUid, kTicketServiceName, {{"hbtype", "2"}}}), merge({kNoUid, {{"hbtype", "2"}}})},
      {"OneYuanCheck",
       "chkdailyoneyuan",
       "POST",
       [](AFNetWorkTool& c, S s, F f) { c.queryGiftForOneSuccess(s, f, false); },
       kUid,
       {}},
      {"OneYuanOrder",
       "dailyoneyuan_Srv",
       "POST",
       [](AFNetWorkTool& c, S s, F f) {
         // The amount 1.0 appears in neither expected set, so this command sends no money field;
         // userName and linkAddr come only with a session.
         c.alipayForGiftWithMoney(1.0f, "20260310100000999", s, f, false);
       },
       {{"userName", "demo"},
        {"orderId", "20260310100000999"},
        {"uid", kUserId},
        {"linkAddr", "13800138000"}},
       {{"orderId", "20260310100000999"}}},
      {"TenYearGift", "tygift", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.getTenYearsGiftWithSuccess(s, f, false); },
       merge({kUid, kTicketService, {{"userName", "demo"}}}), kNoUid},
      {"LuckyCheck", "chklucky", "POST",
       [](AFNetWorkTool& c, S s, F f) { c.chkluckyWithSuccess(s, f, false); }, kUid, kNoUid},
  };
}

// Runs each table row against one shared simulated service and turns what it logged into a field
// set to compare.
class CommandFieldsTest : public ServiceClientTest {
 protected:
  // Sends the command and waits until the sim has it and its reply has been handled.
  sim::LoggedRequest send(const CommandCase& row, Outcome& outcome) {
    // Clearing first means lastRequest below can only return this send's request, not one left
    // from the logged-out pass of the same row or from an earlier row sharing the command.
    service().clearLog();
    // recordSuccess and recordFailure tally into the caller's Outcome, which the test reads after
    // settling.
    row.call(client(), recordSuccess(outcome), recordFailure(outcome));
    // Waits for the request to be logged; if it never arrives, the expectation fails but the
    // method still returns.
    EXPECT_TRUE(
        loop().runUntil([&] { return service().lastRequest(row.command).has_value(); }, 10));
    // Waiting for the sim to settle and then draining the loop lets the reply handler run before
    // the Outcome is read.
    EXPECT_TRUE(settle());
    loop().drain();
    // A missing request yields an empty LoggedRequest, so the row fails on method, path and fields
    // instead of throwing.
    return service().lastRequest(row.command).value_or(sim::LoggedRequest{});
  }
  // Strips the "command" field because no expected set lists it; the erase count also checks that
  // it was present exactly once.
  static Fields withoutCommand(const sim::LoggedRequest& request) {
    Fields fields = request.fields;
    EXPECT_EQ(fields.erase("command"), 1u);
    return fields;
  }
  // Removes both stored records and synchronizes, so the next call runs with neither the session
  // nor the user record available.
  void logOut() {
    auto& defaults = platform::UserDefaults::standard();
    defaults.remove("sso_verify");
    defaults.remove("baseInfo");
    defaults.synchronize();
  }
};

// One sim for the whole table: each row sends its command logged out, then logged in.
TEST_F(CommandFieldsTest, EveryCommandSendsItsFieldsWithAndWithoutSession) {
  // Every row gets two sends against the same sim; nothing is reset between rows except the log,
  // the stored records and the window events.
  for (const CommandCase& row : commandCases()) {
    SCOPED_TRACE(row.name + " (" + row.command + ")");
    // Runs at the start of each row, so a session stored by the previous row's second pass never
    // leaks into this row's logged-out pass.
    logOut();
    Outcome loggedOut;
    auto request = send(row, loggedOut);
    EXPECT_EQ(request.method, row.method);
    EXPECT_EQ(request.path, "/APPMobileZRInterface/");
    // Only fields are compared logged in; method and path are checked once, on the logged-out
    // request.
    EXPECT_EQ(withoutCommand(request), row.withoutSession);

    // Clears toasts left by the logged-out pass, so the check below only sees what the logged-in
    // reply produced.
    AFNetWorkTool::clearWindowEvents();
    // Stores the default session and user record, which supply the id, ticket, name and link
    // values the logged-in sets expect.
    storeSession();
    Outcome loggedIn;
    request = send(row, loggedIn);
    EXPECT_EQ(withoutCommand(request), row.withSession);
    // The sim knows the command and takes the session: a handler ran, no transport failed.
    EXPECT_EQ(loggedIn.successes, 1);
    EXPECT_EQ(loggedIn.failures, 0) << loggedIn.error;
    // A toast starting with this prefix would be the sim's reply to a command it does not know, so
    // none may appear.
    for (const auto& toast : toasts()) EXPECT_FALSE(platform::startsWith(toast.text, "未知命令"));
  }
}

// Edge cases of the session and user records, sent through real commands.
class SessionSourceTest : public ServiceClientTest {
 protected:
  // Works like send() for a single command, but takes any call and returns only the logged fields,
  // with "command" still in them.
  Fields fieldsOf(const std::string& command, const std::function<void()>& call) {
    service().clearLog();
    call();
    EXPECT_TRUE(loop().runUntil([&] { return service().lastRequest(command).has_value(); }, 10));
    // The result of settle is not checked here, unlike in send().
    settle();
    // An empty field set comes back if nothing was logged, which makes the count and value checks
    // fail instead of throwing.
    return lastFields(command).value_or(Fields{});
  }
};

// Checks that linkAddr depends on the IsBindMobile flag in the stored user record, for both
// payment commands that send it.
TEST_F(SessionSourceTest, UnboundMobileSendsNoLinkAddress) {
  auto record = defaultUserRecord();
  // Integer 0, string "0" and null each count as unbound and must all leave linkAddr out.
  for (const Json& unbound : {Json(0), Json("0"), Json(nullptr)}) {
    record["IsBindMobile"] = unbound;
    storeSession(defaultSession(), record);
    auto recharge = fieldsOf("RechargeAlipay_Srv", [&] {
      // Null callbacks: only the logged request matters here, not how the reply is handled.
      client().alipayWithMoney(30, 1, 900101, 1, nullptr, nullptr, false);
    });
    EXPECT_EQ(recharge.count("linkAddr"), 0u) << unbound.dump();
    auto gift = fieldsOf("dailyoneyuan_Srv", [&] {
      client().alipayForGiftWithMoney(1, "order-1", nullptr, nullptr, false);
    });
    EXPECT_EQ(gift.count("linkAddr"), 0u) << unbound.dump();
  }
  // With the flag set to the string "1", the address is sent again, as the final check shows.
  record["IsBindMobile"] = "1";
  storeSession(defaultSession(), record);
  auto gift = fieldsOf("dailyoneyuan_Srv", [&] {
    client().alipayForGiftWithMoney(1, "order-2", nullptr, nullptr, false);
  });
  // Reached only for the bound case; operator[] would insert an empty value if the field were
  // missing, which would then fail the comparison.
  EXPECT_EQ(gift["linkAddr"], "13800138000");
}

// Voucher fields go out as a group of three, and only when both the type id and the item id are
// nonzero.
TEST_F(SessionSourceTest, VoucherFieldsOnlyWithTypeAndItem) {
  storeSession();
  struct Voucher {
    int typeId, itemId;
    bool sent;
  };
  // For example, 0/900101 and 1/0 each have one zero, so all three fields are left out; 2/900102
  // sends all three.
  for (const Voucher& voucher : {Voucher{0, 900101, false}, Voucher{1, 0, false},
                                 Voucher{0, 0, false}, Voucher{2, 900102, true}}) {
    auto fields = fieldsOf("RechargeAlipay_Srv", [&] {
      client().alipayWithMoney(100, voucher.typeId, voucher.itemId, 1, nullptr, nullptr, false);
    });
    // An integer amount of 100 is expected as "100", with no decimal part, in every case.
    EXPECT_EQ(fields["total_fee"], "100");
    // Each voucher field is checked on its own, so a partly sent group fails with the name of the
    // field involved.
    for (const char* name : {"voucher_typeid", "voucher_itemid", "voucher_num"})
      EXPECT_EQ(fields.count(name), voucher.sent ? 1u : 0u)
          << name << " for " << voucher.typeId << "/" << voucher.itemId;
  }
}

// One stored id is read two ways: AwardCheck sends it as stored, while dailyhb's uid and
// RemoveDevice's id send it parsed as a 32-bit integer.
TEST_F(SessionSourceTest, StoredIdIsSentAsTextOrAsA32BitInteger) {
  struct IdCase {
    Json stored;
    std::string asText;
    std::string asInteger;
  };
  // Worked cases: "0042" parses to 42; "99999999999" is past the 32-bit range and is expected as
  // 2147483647; "-12abc" keeps the leading "-12"; "abc" has no digits and gives 0.
  for (const IdCase& id :
       {IdCase{Json(10001), "10001", "10001"}, IdCase{Json("0042"), "0042", "42"},
        IdCase{Json("99999999999"), "99999999999", "2147483647"},
        IdCase{Json("-12abc"), "-12abc", "-12"}, IdCase{Json("abc"), "abc", "0"}}) {
    auto session = defaultSession();
    session["id"] = id.stored;
    storeSession(session);
    auto check = fieldsOf(
        "AwardCheck", [&] { client().getCheckHufuByAwardType("hufu", nullptr, nullptr, false); });
    EXPECT_EQ(check["uid"], id.asText) << id.stored.dump();
    // dailyhb's uid goes through the integer parse, so "0042" is expected as "42".
    auto gift = fieldsOf("dailyhb", [&] { client().getAppHBSuccess(nullptr, nullptr, false); });
    EXPECT_EQ(gift["uid"], id.asInteger) << id.stored.dump();
    auto device =
        fieldsOf("RemoveDevice", [&] { client().deleteTokenSuccess(nullptr, nullptr, false); });
    // RemoveDevice's id follows the same integer rule as dailyhb's uid.
    EXPECT_EQ(device["id"], id.asInteger) << id.stored.dump();
  }
}

// Without a device token, the device commands leave the token field out instead of sending an
// empty value.
TEST_F(SessionSourceTest, DeviceCommandsLeaveOutAMissingToken) {
  // Cleared before storeSession, so the session is stored while no token is set.
  setDeviceToken(std::nullopt);
  storeSession();
  auto fields =
      fieldsOf("UpdateDevice", [&] { client().registerTokenSuccess(nullptr, nullptr, false); });
  EXPECT_EQ(fields.count("token"), 0u);
  // The device type is still sent when the token is missing.
  EXPECT_EQ(fields["device"], "ios");
}

// Checks each password field by decrypting it again, including a non-ASCII new password.
TEST_F(SessionSourceTest, PasswordsTravelEncryptedAndDecryptBack) {
  storeSession();
  auto fields = fieldsOf("UpdatePWD", [&] {
    client().changePwdWithOld("demo1234", "新密码abc", "sec2468", nullptr, nullptr, false);
  });
  // Decrypting must return the exact input, so the encryption keeps all bytes of the text, UTF-8
  // included.
  EXPECT_EQ(varsk::AES::AES128ParmDecrypt(fields["OldPwd"]), "demo1234");
  EXPECT_EQ(varsk::AES::AES128ParmDecrypt(fields["NewPwd"]), "新密码abc");
  EXPECT_EQ(varsk::AES::AES128ParmDecrypt(fields["SecPwd"]), "sec2468");
  // No field, encrypted or not, may contain the plain old password anywhere in its value.
  for (const auto& [name, value] : fields) EXPECT_EQ(value.find("demo1234"), std::string::npos);
}

}  // namespace
}  // namespace servicetest
