// Account, security, payment, message and device commands.
#include <utility>

#include "app/service/AFNetWorkTool.h"
#include "app/toolbox/AES.h"
#include "app/toolbox/ToolForCoding.h"

namespace varsk {

namespace {

// A password goes out only as its encrypted form; no password, no field.
std::optional<std::string> encrypted(const std::optional<std::string>& password) {
  // Returning no value makes Form::text leave the field out, so an absent password is never sent
  // as an empty or encrypted empty text.
  if (!password) return std::nullopt;
  return AES::AES128ParmEncrypt(*password);
}

}  // namespace

// Each session field that is missing or null in the stored session is left out by Form::session,
// and an absent key leaves out "key". The form goes out as a JSON POST to the interface URL.
void AFNetWorkTool::QRCodeLoginWithKey(std::optional<std::string> key, SuccessBlock success,
                                       FailureBlock failure, bool showProgress) {
  Form form("VrkAutoLogin");
  form.session({"ST", "platform", "srv_id", "userName"}).text("key", std::move(key));
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::uploadUserHeadWithData(std::string_view data, SuccessBlock success,
                                           FailureBlock failure, bool showProgress) {
  // The bytes are sent as Base64 text in "data". sessionIdText adds the session "id" as text under
  // "UserId", and only when the session has an id.
  Form form("UploadImageFile");
  form.sessionIdText("UserId")
      .session({"ST", "platform", "srv_id", "userName"})
      .text("data", ToolForCoding::BASE64EncodedData(data));
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::changePwdWithOld(std::optional<std::string> oldPwd,
                                     std::optional<std::string> newPwd,
                                     std::optional<std::string> secondPwd, SuccessBlock success,
                                     FailureBlock failure, bool showProgress) {
  // Each of the three passwords passes through encrypted(), so an absent one is dropped from the
  // form rather than sent empty. A present one always goes out encrypted, never as typed.
  Form form("UpdatePWD");
  // The ticket goes along so that the service changes the password of the session's player only.
  form.sessionIdText("UserId")
      .session({"ST", "platform"})
      .text("OldPwd", encrypted(oldPwd))
      .text("NewPwd", encrypted(newPwd))
      .text("SecPwd", encrypted(secondPwd));
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::checkSecPwdSuccess(SuccessBlock success, FailureBlock failure,
                                       bool showProgress) {
  Form form("CheckAccountSecPwdByUserId");
  // Only the platform and the session id as text go out. There is no "ST" or "srv_id", unlike most
  // session commands here.
  form.session({"platform"}).sessionIdText("UserId");
  post(form, std::move(success), std::move(failure), showProgress);
}

// Sends the session "id" under its own name as it is stored, keeping its JSON type, where most
// commands here send it through sessionIdText as text under another name. Only "id" and "platform"
// are read from the session.
void AFNetWorkTool::queryPwdQuestionWithSuccess(SuccessBlock success, FailureBlock failure,
                                                bool showProgress) {
  Form form("CheckSecurityQuestionByUserId");
  form.session({"id", "platform"});
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::setPwdQuestionWithQuestion(std::optional<std::string> question,
                                               std::optional<std::string> answer,
                                               SuccessBlock success, FailureBlock failure,
                                               bool showProgress) {
  Form form("SetSecurityQuestionByUserId");
  // wholeSession copies every non-null member of the stored session into the form. "question" and
  // "answer" are written after it, so they replace any session member that has the same name. An
  // absent question or answer leaves that field out.
  form.wholeSession().text("question", std::move(question)).text("answer", std::move(answer));
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getSMSWithPhone(std::optional<std::string> mobile, SuccessBlock success,
                                    FailureBlock failure, bool showProgress) {
  // Unlike UploadImageFile, the session id goes under lowercase "userId". An absent mobile leaves
  // out the "mobile" field.
  Form form("BindMobile");
  form.text("mobile", std::move(mobile))
      .session({"ST", "platform", "srv_id", "userName"})
      .sessionIdText("userId");
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::checkSMSWithBid(int bid, int code, SuccessBlock success, FailureBlock failure,
                                    bool showProgress) {
  Form form("CheckBindVerificationCode");
  // The code and the bid go out as JSON integers, not as text, so a leading zero typed into a code
  // is not kept.
  form.integer("verificationCode", code)
      .integer("bid", bid)
      .session({"ST", "platform", "srv_id", "userName"})
      .sessionIdText("userId");
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getSMSWithChangePhone(std::optional<std::string> mobile, SuccessBlock success,
                                          FailureBlock failure, bool showProgress) {
  // Same fields as getSMSWithPhone; only the command differs.
  Form form("UnbindMobile");
  form.text("mobile", std::move(mobile))
      .session({"ST", "platform", "srv_id", "userName"})
      .sessionIdText("userId");
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::checkChangeSMSWithBid(int bid, int code, SuccessBlock success,
                                          FailureBlock failure, bool showProgress) {
  // Same fields as checkSMSWithBid under the unbind command.
  Form form("CheckUnbindVerificationCode");
  form.integer("verificationCode", code)
      .integer("bid", bid)
      .session({"ST", "platform", "srv_id", "userName"})
      .sessionIdText("userId");
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::appsafercfgWithset(int set, int to, SuccessBlock success, FailureBlock failure,
                                       bool showProgress) {
  Form form("appsafercfg");
  // sessionIdInteger always writes "uid". It holds the id read as a 32-bit number, or 0 when the
  // session has no id, so a stored id "123" goes out as 123.
  form.sessionIdInteger("uid").session({"srv_id", "ST"}).integer("set", set).integer("to", to);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::switchsmsWithNum(std::optional<std::string> phone, int set, int to,
                                     SuccessBlock success, FailureBlock failure,
                                     bool showProgress) {
  Form form("switchsms");
  // An absent phone leaves out "phone", while "set", "to" and "uid" are always present.
  form.sessionIdInteger("uid")
      .session({"ST", "srv_id"})
      .text("phone", std::move(phone))
      .integer("set", set)
      .integer("to", to);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::appsafercfgForSecurityWithset(int set, int to, int vercode, int vid,
                                                  std::optional<std::string> sign,
                                                  SuccessBlock success, FailureBlock failure,
                                                  bool showProgress) {
  // Same command as appsafercfgWithset. On this side the two differ only in the added "vercode",
  // "vid" and "sign" fields, and an absent sign is left out.
  Form form("appsafercfg");
  form.sessionIdInteger("uid")
      .session({"srv_id", "ST"})
      .integer("set", set)
      .integer("to", to)
      .integer("vercode", vercode)
      .integer("vid", vid)
      .text("sign", std::move(sign));
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::ndvcWithTake(std::optional<std::string> take, SuccessBlock success,
                                 FailureBlock failure, bool showProgress) {
  // No session fields at all go with this command, only "take" when it is present.
  Form form("ndvc");
  form.text("take", std::move(take));
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::ndvcWithVid(int vid, int vercode, std::optional<std::string> sign,
                                SuccessBlock success, FailureBlock failure, bool showProgress) {
  Form form("chkndvc");
  // Like ndvc, this carries no session fields; "vid" and "vercode" are integers and "sign" is text
  // when present.
  form.integer("vid", vid).integer("vercode", vercode).text("sign", std::move(sign));
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::appchkretWithOPtId(int optid, int optrst, std::optional<std::string> optsign,
                                       SuccessBlock success, FailureBlock failure,
                                       bool showProgress) {
  Form form("appchkret");
  // The id goes under "uid" as a number; "optsign" is left out when absent while "optid" and
  // "optrst" always go.
  form.sessionIdInteger("uid")
      .session({"srv_id", "ST"})
      .integer("optid", optid)
      .text("optsign", std::move(optsign))
      .integer("optrst", optrst);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getRechargeWithSuccess(SuccessBlock success, FailureBlock failure,
                                           bool showProgress) {
  // A form with no fields: its params hold only "command".
  post(Form("GetAllRechargeType"), std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::alipayWithMoney(float money, int typeId, int itemId, int num,
                                    SuccessBlock success, FailureBlock failure, bool showProgress) {
  Form form("RechargeAlipay_Srv");
  // baseInfoText copies the base-info "UserName" as text under "userName". number() sends the
  // amount as the shortest spelling of the float, so 9.9f goes as 9.9. boundMobile adds "linkAddr"
  // only for a bound mobile.
  form.session({"platform"})
      .baseInfoText("userName", "UserName")
      .number("total_fee", money)
      .boundMobile();
  // The three voucher fields go only when both ids are non-zero. With typeId 3 and itemId 0, no
  // voucher field is sent and num is not used.
  if (typeId != 0 && itemId != 0)
    form.integer("voucher_typeid", typeId)
        .integer("voucher_itemid", itemId)
        .integer("voucher_num", num);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::alipayDetailWithOrderId(std::optional<std::string> orderId,
                                            SuccessBlock success, FailureBlock failure,
                                            bool showProgress) {
  Form form("CheckRechargeOrderByOrderId");
  // The user id comes from the base-info record, not the session, and goes as text under "userId".
  form.text("orderId", std::move(orderId)).baseInfoText("userId", "UserId");
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::chkvoucherSuccess(SuccessBlock success, FailureBlock failure,
                                      bool showProgress) {
  Form form("chkvoucher");
  // The four fields are the session id as a number plus three session fields, each left out when
  // missing.
  form.sessionIdInteger("uid").session({"userName", "srv_id", "ST"});
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::calcvoucherWithMoney(float money, int typeId, SuccessBlock success,
                                         FailureBlock failure, bool showProgress) {
  Form form("calcvoucher");
  // Only the id and the two amounts: "vouid" carries typeId, and no session fields go.
  form.sessionIdInteger("uid").number("money", money).integer("vouid", typeId);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::QueryPersonMsgIDWithId(int mid, SuccessBlock success, FailureBlock failure,
                                           bool showProgress) {
  Form form("QueryPersonMsgID");
  // The session id goes as text under "uid"; no other session field goes with it.
  form.integer("mid", mid).sessionIdText("uid");
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::GetPersonMsgWithId(int mid, SuccessBlock success, FailureBlock failure,
                                       bool showProgress) {
  Form form("GetPersonMsg");
  // Same "mid" and "uid" as QueryPersonMsgID, plus three session fields.
  form.integer("mid", mid).sessionIdText("uid").session({"ST", "srv_id", "userName"});
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::getSysMsgListWithMid(int mid, SuccessBlock success, FailureBlock failure,
                                         bool showProgress) {
  Form form("GetSystemMsgList");
  // System messages take only "mid"; no session or user field goes with them.
  form.integer("mid", mid);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::querySysMsgIDWithId(int mid, SuccessBlock success, FailureBlock failure,
                                        bool showProgress) {
  Form form("QuerySystemMsgID");
  form.integer("mid", mid);
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::upFeedBackWithContent(std::optional<std::string> content, SuccessBlock success,
                                          FailureBlock failure, bool showProgress) {
  Form form("FeedBack");
  form.wholeSession();
  // wholeSession is applied first, so a session member named "content" would be replaced. The
  // content is Base64 encoded before it goes; no content, no field.
  if (content) form.text("content", ToolForCoding::BASE64EncodedString(*content));
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::registerTokenSuccess(SuccessBlock success, FailureBlock failure,
                                         bool showProgress) {
  Form form("UpdateDevice");
  // The token comes from AppState's device_token; when it has none, "token" is left out while
  // "device" is always "ios". Each of the two session calls adds only the fields it names.
  form.sessionIdInteger("id")
      .session({"platform"})
      .text("device", "ios")
      .text("token", deviceToken())
      .session({"userName", "ST", "srv_id"});
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::deleteTokenSuccess(SuccessBlock success, FailureBlock failure,
                                       bool showProgress) {
  // Same fields as UpdateDevice minus the three later session fields.
  Form form("RemoveDevice");
  form.sessionIdInteger("id")
      .session({"platform"})
      .text("device", "ios")
      .text("token", deviceToken());
  post(form, std::move(success), std::move(failure), showProgress);
}

void AFNetWorkTool::queryUserHeadImgWithUserIds(std::optional<std::string> uids,
                                                SuccessBlock success, FailureBlock failure,
                                                bool showProgress) {
  Form form("headimgs");
  // The ids go as a single text exactly as passed; no splitting or checking happens here.
  form.text("uids", std::move(uids));
  post(form, std::move(success), std::move(failure), showProgress);
}

}  // namespace varsk
