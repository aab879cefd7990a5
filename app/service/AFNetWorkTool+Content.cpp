// Content, encyclopedia, activity and welfare commands.
#include <utility>

#include "app/database/FMDBTool.h"
#include "app/service/AFNetWorkTool.h"
#include "app/service/ServiceSettings.h"
#include "app/toolbox/ToolForCoding.h"
#include "platform/foundation/Device.h"
#include "platform/net/Network.h"
#include "shared/Config.h"

namespace varsk {

namespace {

// Appended to the advert host base URL from Config to form the script address fetched by
// getAllAdstWithSuccess.
constexpr const char* kAdvertScriptPath = "/advSysFiles/AdvSlots/ADV_1308.js";
// Length of the random value sent as "v" with the advert script request.
constexpr int kAdvertVersionDigits = 6;

// The soul-item data kinds, each the field name and the `typestr` of its version row.
const char* const kSoulItemKinds[] = {"item", "itemtype", "itemquality", "attrtype", "attr"};
// Must equal the length of kSoulItemKinds: hunyuAndCaiLiaoQueryWithSuccess compares the count of
// stored version rows with it. A mismatch makes every call take the start-over branch.
constexpr long long kSoulItemKindCount = 5;

}  // namespace

void AFNetWorkTool::getVersionSuccess(SuccessBlock success, FailureBlock failure,
                                      bool showProgress) {
  Form form("VersionIos");
  // The app's short version string goes as "curver"; no session field is sent.
  form.text("curver", platform::Device::appShortVersion());
  post(form, std::move(success), std::move(failure), showProgress);
}

// get() sends a JsonGet, so the reply goes through the same envelope reading as a POST, but
// without the POST-only code handling of the whole reply or the code as text.
void AFNetWorkTool::newsCategoryWithSuccess(SuccessBlock success, FailureBlock failure,
                                            bool showProgress) {
  get(Form("GetNewsCategorys"), std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::newsWithCategoryIds(const std::string& categoryIds, int pageIndex, int pageSize,
                                        SuccessBlock success, FailureBlock failure,
                                        bool showProgress) {
  Form form("GetNewsListByPage");
  // Category ids go as one text; both page values are integers.
  form.text("CategoryIds", categoryIds)
      .integer("PageSize", pageSize)
      .integer("PageIndex", pageIndex);
  get(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::videoCategoryWithSuccess(SuccessBlock success, FailureBlock failure,
                                             bool showProgress) {
  get(Form("GetVideoCategorys"), std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::videoListWithItemid(int itemid, int categoryId, int pageIndex, int pageSize,
                                        SuccessBlock success, FailureBlock failure,
                                        bool showProgress) {
  Form form("VideoListByPage");
  // Each argument goes under its own short field name. "page" carries pageIndex and "pagesize"
  // carries pageSize.
  form.integer("itemid", itemid)
      .integer("cateid", categoryId)
      .integer("pagesize", pageSize)
      .integer("page", pageIndex);
  get(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getFavorsVideoWithNums(int nums, SuccessBlock success, FailureBlock failure,
                                           bool showProgress) {
  Form form("Favors");
  // nums goes as "topn"; no session field is sent.
  form.integer("topn", nums);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getFavorsNewsWithNums(int nums, const std::string& categoryIds,
                                          SuccessBlock success, FailureBlock failure,
                                          bool showProgress) {
  Form form("TopNews");
  // The casing of these field names differs from getFavorsVideoWithNums ("TopN" against "topn").
  form.text("CategoryIds", categoryIds).integer("TopN", nums);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getAllAdstWithSuccess(SuccessBlock success, FailureBlock failure,
                                          bool showProgress) {
  // The network type is read once, before the check below.
  const std::string network = getNetWorkStates();
  // A fresh version every time, so no cache between here and the host keeps an old script.
  const std::string version = ToolForCoding::generateTradeNO(kAdvertVersionDigits);
  // Away from Wi-Fi this returns without calling success or failure and without showing a spinner,
  // so a caller waiting on either callback hears nothing.
  if (network != platform::Network::kWifi) return;
  // RawGet hands the reply body to success as a JSON string when it is valid UTF-8, and it also
  // accepts the JavaScript content types.
  getHTTPReqWithUrlStr(Config::shared().string(kAdvertHostBaseUrl) + kAdvertScriptPath,
                       {{"v", version}}, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::recordQueryWithUserId(const platform::Json& userId, SuccessBlock success,
                                          FailureBlock failure, bool showProgress) {
  Form form("vrkscore");
  // A null id leaves "uid" out; any other JSON value goes as its text from jsonText, so a number
  // 12 goes as "12".
  if (!userId.is_null()) form.text("uid", platform::jsonText(userId));
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getHeroListSuccess(SuccessBlock success, FailureBlock failure,
                                       bool showProgress) {
  // When the HeroFile/HeroList cache file exists, the reply comes from that file at once and no
  // request is made. Otherwise the form is posted.
  postOrCached(Form("herolist"), "HeroFile", "HeroList", std::move(success), std::move(failure),
               showProgress);
}

void AFNetWorkTool::getHeroDetailWithHeroid(int heroid, SuccessBlock success, FailureBlock failure,
                                            bool showProgress) {
  Form form("heroinfo");
  form.integer("heroid", heroid);
  // One cache file per hero: heroid 7 reads the file named "heroId7".
  postOrCached(form, "HeroDetail", "heroId" + std::to_string(heroid), std::move(success),
               std::move(failure), showProgress);
}

void AFNetWorkTool::getToolsListSuccess(SuccessBlock success, FailureBlock failure,
                                        bool showProgress) {
  postOrCached(Form("itemlist"), "ToolFile", "ToolList", std::move(success), std::move(failure),
               showProgress);
}

void AFNetWorkTool::getToolDetailWithItemid(int itemid, SuccessBlock success, FailureBlock failure,
                                            bool showProgress) {
  Form form("iteminfo");
  form.integer("itemid", itemid);
  // Tool files are named in lower case: itemid 12 reads "toolid12".
  postOrCached(form, "ToolDetail", "toolid" + std::to_string(itemid), std::move(success),
               std::move(failure), showProgress);
}

void AFNetWorkTool::hunyuAndCaiLiaoQueryWithSuccess(SuccessBlock success, FailureBlock failure,
                                                    bool showProgress) {
  auto& database = FMDBTool::instance();
  Form form("hqitems");
  // queryHunyu gives the number of kept version rows. Only when it equals kSoulItemKindCount does
  // each kind send its kept version read by its typestr.
  if (database.queryHunyu() == kSoulItemKindCount) {
    for (const char* kind : kSoulItemKinds)
      form.integer(kind, database.queryHunyuWithtypeStr(kind));
  } else {
    // Versions not (or not all) kept yet: start every kind over at version 1.
    for (const char* kind : kSoulItemKinds) {
      // A row of version 1 is inserted for each kind, and the form sends 1 for every kind in the
      // same pass.
      database.insertHunWithType(kind, 1);
      form.integer(kind, 1);
    }
  }
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::skinOfHeroWithSuccess(SuccessBlock success, FailureBlock failure,
                                          bool showProgress) {
  Form form("skins");
  // Only the id as a number and two session fields go with this command.
  form.sessionIdInteger("uid").session({"srv_id", "ST"});
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::allActivityWithCity(const std::string& city, int pageIndex, int pageSize,
                                        SuccessBlock success, FailureBlock failure,
                                        bool showProgress) {
  Form form("actgetall");
  // "ps" carries pageSize and "pi" carries pageIndex; the city goes as given.
  form.text("city", city).integer("ps", pageSize).integer("pi", pageIndex);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::joinActivityWithStatus(int status, int pageIndex, int pageSize,
                                           SuccessBlock success, FailureBlock failure,
                                           bool showProgress) {
  Form form("actgetjoin");
  // The status goes as "as", with the same paging fields as allActivityWithCity.
  form.sessionIdInteger("uid")
      .integer("as", status)
      .integer("ps", pageSize)
      .integer("pi", pageIndex);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::createActivityWithStatus(int status, int pageIndex, int pageSize, int userId,
                                             SuccessBlock success, FailureBlock failure,
                                             bool showProgress) {
  Form form("actgetcreate");
  // Unlike joinActivityWithStatus, "uid" is the caller's userId, not the session id.
  form.integer("uid", userId)
      .integer("as", status)
      .integer("ps", pageSize)
      .integer("pi", pageIndex);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::addActivityWithActid(int actid, std::optional<std::string> area,
                                         SuccessBlock success, FailureBlock failure,
                                         bool showProgress) {
  Form form("actreg");
  // An absent area leaves "area" out; the activity id and "uid" always go.
  form.text("area", std::move(area))
      .sessionIdInteger("uid")
      .session({"ST", "srv_id", "userName"})
      .integer("actid", actid);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::finishActivityWithActid(int actid, SuccessBlock success, FailureBlock failure,
                                            bool showProgress) {
  Form form("actsign");
  form.sessionIdInteger("uid").session({"ST", "srv_id", "userName"}).integer("actid", actid);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::queryActivityInfoWithActid(int actid, SuccessBlock success,
                                               FailureBlock failure, bool showProgress) {
  Form form("actgetsignupinfo");
  // Only the id and the activity; no "ST" or "srv_id".
  form.sessionIdInteger("uid").integer("actid", actid);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::cancelActWithAcId(int actid, std::optional<std::string> area,
                                      SuccessBlock success, FailureBlock failure,
                                      bool showProgress) {
  Form form("actcancelreg");
  // Same fields as addActivityWithActid under the cancel command.
  form.sessionIdInteger("uid")
      .text("area", std::move(area))
      .session({"userName", "srv_id", "ST"})
      .integer("actid", actid);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getAwardSuccess(SuccessBlock success, FailureBlock failure, bool showProgress) {
  // A form with no fields, carrying only "command".
  post(Form("AwardType"), std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getCheckHufuByAwardType(std::optional<std::string> awardtype,
                                            SuccessBlock success, FailureBlock failure,
                                            bool showProgress) {
  Form form("AwardCheck");
  // The id goes as text here, where the red-packet commands below send it as a number.
  form.text("awardtype", std::move(awardtype))
      .sessionIdText("uid")
      .session({"ST", "srv_id", "userName"});
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getHufuByAwardType(std::optional<std::string> awardtype, SuccessBlock success,
                                       FailureBlock failure, bool showProgress) {
  Form form("AwardGet");
  // Same fields as AwardCheck under the command that collects the award.
  form.text("awardtype", std::move(awardtype))
      .sessionIdText("uid")
      .session({"ST", "srv_id", "userName"});
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getAppHBSuccess(SuccessBlock success, FailureBlock failure, bool showProgress) {
  Form form("dailyhb");
  // The session id goes as a number, with three session fields.
  form.sessionIdInteger("uid").session({"ST", "srv_id", "userName"});
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::checkAppHBSuccess(SuccessBlock success, FailureBlock failure,
                                      bool showProgress) {
  Form form("chkdailyhb");
  // Same fields as dailyhb under the checking command.
  form.sessionIdInteger("uid").session({"ST", "srv_id", "userName"});
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getHongBaoWithType(int hbtype, SuccessBlock success, FailureBlock failure,
                                       bool showProgress) {
  Form form("2016hongbao");
  // Same fields as the daily commands plus "hbtype" as an integer.
  form.sessionIdInteger("uid").session({"ST", "srv_id", "userName"}).integer("hbtype", hbtype);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::checkHongBaoWithType(int hbtype, SuccessBlock success, FailureBlock failure,
                                         bool showProgress) {
  Form form("2016hbchk");
  // Same fields as getHongBaoWithType under the checking command.
  form.sessionIdInteger("uid").session({"ST", "srv_id", "userName"}).integer("hbtype", hbtype);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::queryGiftForOneSuccess(SuccessBlock success, FailureBlock failure,
                                           bool showProgress) {
  Form form("chkdailyoneyuan");
  // The user id comes from the base-info record as text, not from the session.
  form.baseInfoText("uid", "UserId");
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::alipayForGiftWithMoney(float, std::optional<std::string> orderId,
                                           SuccessBlock success, FailureBlock failure,
                                           bool showProgress) {
  Form form("dailyoneyuan_Srv");
  // Both user fields come from the base-info record. boundMobile adds "linkAddr" only when that
  // record marks a bound mobile.
  form.baseInfoText("userName", "UserName")
      .text("orderId", std::move(orderId))
      .baseInfoText("uid", "UserId")
      .boundMobile();
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getTenYearsGiftWithSuccess(SuccessBlock success, FailureBlock failure,
                                               bool showProgress) {
  Form form("tygift");
  // The id and two session fields come from the session, while "userName" comes from the base-info
  // "UserName".
  form.sessionIdInteger("uid").session({"ST", "srv_id"}).baseInfoText("userName", "UserName");
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::chkluckyWithSuccess(SuccessBlock success, FailureBlock failure,
                                        bool showProgress) {
  Form form("chklucky");
  // Only the session id as a number goes with this command.
  form.sessionIdInteger("uid");
  post(form, std::move(success), std::move(failure), showProgress);
}

}  // namespace varsk
