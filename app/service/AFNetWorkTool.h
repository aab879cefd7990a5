#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"

namespace platform {
struct HttpResult;
}

namespace varsk {

// The one road to the maker's service interface: every command goes as form fields to one
// URL, with the command's name under `command`, and the reply envelope (`code`, `msg`,
// `content`) is read here. Code 1100 (an expired login) logs the player out and calls no
// handler. Holds no state between requests; everything runs on the main loop.
class AFNetWorkTool {
 public:
  // The content the rules hand over (the envelope's `content`, the whole reply, a code as
  // text, a text body or null) and whether the command succeeded.
  using SuccessBlock = std::function<void(const platform::Json& content, bool ok)>;
  using FailureBlock = std::function<void(const std::string& error)>;

  // Envelope codes a JSON POST hands back to its caller instead of showing `msg`.
  static constexpr int kCodeOk = 0;
  static constexpr int kCodeLoginExpired = 1100;

  static constexpr const char* kLoginExpiredText = "登录超时，请重新登录";
  static constexpr double kRequestTimeout = 6;

  static AFNetWorkTool& sharedClient();

  AFNetWorkTool(const AFNetWorkTool&) = delete;
  AFNetWorkTool& operator=(const AFNetWorkTool&) = delete;

  // Transports. `paramDic` is a JSON object whose values are written in their text form.
  // Each returns at once and reports later, on the main loop, through exactly one handler
  // (none on code 1100).
  void getHTTPReqWithUrlStr(const std::string& urlStr, const platform::Json& paramDic,
                            SuccessBlock success, FailureBlock failure, bool showProgress);
  void getReqWithUrlStr(const std::string& urlStr, const platform::Json& paramDic,
                        SuccessBlock success, FailureBlock failure, bool showProgress);
  void postReqWithUrlStr(const std::string& urlStr, const platform::Json& paramDic,
                         SuccessBlock success, FailureBlock failure, bool showProgress);
  // Multipart with the file at `filePath`; code 0 hands the whole reply over, any other code
  // null, and 1100 means nothing special here.
  void postReqWithUrlStr(const std::string& urlStr, const std::string& filePath,
                         const platform::Json& paramDic, SuccessBlock success, FailureBlock failure,
                         bool showProgress);

  // "无网络", "2G", "3G", "4G", "WIFI", or empty when the phone shows no data network.
  std::string getNetWorkStates() const;
  // Pretty-printed JSON of an object or array; empty (and a log line) otherwise.
  std::string objectToJsonStr(const platform::Json& object) const;
  // The object or array the text holds; nothing for other text.
  std::optional<platform::Json> jsonStrToObject(std::string_view text) const;
  std::string md5EncryptWithContent(std::string_view content) const;
  // "key=value&key=value", values in their text form, nothing escaped.
  std::string changDicToStr(const platform::Json& dic) const;

  // Login. The app login runs the login exchange for the service interface and keeps the app
  // session (`sso_verify`) and the credentials of the attempt; it blocks for the whole exchange
  // (up to 60 seconds plus the host-name resolution). "登录成功", else the login's failure
  // text, after the session has been cleared and the IM client logged out.
  static constexpr const char* kLoginSucceededText = "登录成功";
  std::string loginWithAccount(const std::string& account, int type, const std::string& pwd);
  // "GetUserLoginInfo" with the app session, `kind` and the persistent device id (made and kept
  // in the keychain on first use).
  void getUserInfoSuccess(SuccessBlock success, FailureBlock failure, int kind, bool showProgress);
  // `count` characters from A-Z and 0-9 by the system's cryptographic generator; empty for a
  // count of 0 or less.
  std::string generateDeviceTradeNO(int count) const;

  // Account and security.
  void QRCodeLoginWithKey(std::optional<std::string> key, SuccessBlock success,
                          FailureBlock failure, bool showProgress);
  void uploadUserHeadWithData(std::string_view data, SuccessBlock success, FailureBlock failure,
                              bool showProgress);
  void changePwdWithOld(std::optional<std::string> oldPwd, std::optional<std::string> newPwd,
                        std::optional<std::string> secondPwd, SuccessBlock success,
                        FailureBlock failure, bool showProgress);
  void checkSecPwdSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void queryPwdQuestionWithSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void setPwdQuestionWithQuestion(std::optional<std::string> question,
                                  std::optional<std::string> answer, SuccessBlock success,
                                  FailureBlock failure, bool showProgress);
  void getSMSWithPhone(std::optional<std::string> mobile, SuccessBlock success,
                       FailureBlock failure, bool showProgress);
  void checkSMSWithBid(int bid, int code, SuccessBlock success, FailureBlock failure,
                       bool showProgress);
  void getSMSWithChangePhone(std::optional<std::string> mobile, SuccessBlock success,
                             FailureBlock failure, bool showProgress);
  void checkChangeSMSWithBid(int bid, int code, SuccessBlock success, FailureBlock failure,
                             bool showProgress);
  void appsafercfgWithset(int set, int to, SuccessBlock success, FailureBlock failure,
                          bool showProgress);
  void switchsmsWithNum(std::optional<std::string> phone, int set, int to, SuccessBlock success,
                        FailureBlock failure, bool showProgress);
  void appsafercfgForSecurityWithset(int set, int to, int vercode, int vid,
                                     std::optional<std::string> sign, SuccessBlock success,
                                     FailureBlock failure, bool showProgress);
  void ndvcWithTake(std::optional<std::string> take, SuccessBlock success, FailureBlock failure,
                    bool showProgress);
  void ndvcWithVid(int vid, int vercode, std::optional<std::string> sign, SuccessBlock success,
                   FailureBlock failure, bool showProgress);
  void appchkretWithOPtId(int optid, int optrst, std::optional<std::string> optsign,
                          SuccessBlock success, FailureBlock failure, bool showProgress);

  // Payment.
  void getRechargeWithSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void alipayWithMoney(float money, int typeId, int itemId, int num, SuccessBlock success,
                       FailureBlock failure, bool showProgress);
  void alipayDetailWithOrderId(std::optional<std::string> orderId, SuccessBlock success,
                               FailureBlock failure, bool showProgress);
  void chkvoucherSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void calcvoucherWithMoney(float money, int typeId, SuccessBlock success, FailureBlock failure,
                            bool showProgress);

  // Messages, feedback and devices.
  void QueryPersonMsgIDWithId(int mid, SuccessBlock success, FailureBlock failure,
                              bool showProgress);
  void GetPersonMsgWithId(int mid, SuccessBlock success, FailureBlock failure, bool showProgress);
  void getSysMsgListWithMid(int mid, SuccessBlock success, FailureBlock failure, bool showProgress);
  void querySysMsgIDWithId(int mid, SuccessBlock success, FailureBlock failure, bool showProgress);
  void upFeedBackWithContent(std::optional<std::string> content, SuccessBlock success,
                             FailureBlock failure, bool showProgress);
  void registerTokenSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void deleteTokenSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void queryUserHeadImgWithUserIds(std::optional<std::string> uids, SuccessBlock success,
                                   FailureBlock failure, bool showProgress);

  // Content.
  void getVersionSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void newsCategoryWithSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void newsWithCategoryIds(const std::string& categoryIds, int pageIndex, int pageSize,
                           SuccessBlock success, FailureBlock failure, bool showProgress);
  void videoCategoryWithSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void videoListWithItemid(int itemid, int categoryId, int pageIndex, int pageSize,
                           SuccessBlock success, FailureBlock failure, bool showProgress);
  void getFavorsVideoWithNums(int nums, SuccessBlock success, FailureBlock failure,
                              bool showProgress);
  void getFavorsNewsWithNums(int nums, const std::string& categoryIds, SuccessBlock success,
                             FailureBlock failure, bool showProgress);
  // Only on Wi-Fi; elsewhere nothing is sent and no handler runs.
  void getAllAdstWithSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void recordQueryWithUserId(const platform::Json& userId, SuccessBlock success,
                             FailureBlock failure, bool showProgress);

  // Encyclopedia. The hero and item commands answer from a file in Caches when there is one,
  // before they return.
  void getHeroListSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void getHeroDetailWithHeroid(int heroid, SuccessBlock success, FailureBlock failure,
                               bool showProgress);
  void getToolsListSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void getToolDetailWithItemid(int itemid, SuccessBlock success, FailureBlock failure,
                               bool showProgress);
  void hunyuAndCaiLiaoQueryWithSuccess(SuccessBlock success, FailureBlock failure,
                                       bool showProgress);
  void skinOfHeroWithSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);

  // Activities.
  void allActivityWithCity(const std::string& city, int pageIndex, int pageSize,
                           SuccessBlock success, FailureBlock failure, bool showProgress);
  void joinActivityWithStatus(int status, int pageIndex, int pageSize, SuccessBlock success,
                              FailureBlock failure, bool showProgress);
  void createActivityWithStatus(int status, int pageIndex, int pageSize, int userId,
                                SuccessBlock success, FailureBlock failure, bool showProgress);
  void addActivityWithActid(int actid, std::optional<std::string> area, SuccessBlock success,
                            FailureBlock failure, bool showProgress);
  void finishActivityWithActid(int actid, SuccessBlock success, FailureBlock failure,
                               bool showProgress);
  void queryActivityInfoWithActid(int actid, SuccessBlock success, FailureBlock failure,
                                  bool showProgress);
  void cancelActWithAcId(int actid, std::optional<std::string> area, SuccessBlock success,
                         FailureBlock failure, bool showProgress);

  // Welfare.
  void getAwardSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void getCheckHufuByAwardType(std::optional<std::string> awardtype, SuccessBlock success,
                               FailureBlock failure, bool showProgress);
  void getHufuByAwardType(std::optional<std::string> awardtype, SuccessBlock success,
                          FailureBlock failure, bool showProgress);
  void getAppHBSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void checkAppHBSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void getHongBaoWithType(int hbtype, SuccessBlock success, FailureBlock failure,
                          bool showProgress);
  void checkHongBaoWithType(int hbtype, SuccessBlock success, FailureBlock failure,
                            bool showProgress);
  void queryGiftForOneSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  // The amount is not sent: the order is priced by the service.
  void alipayForGiftWithMoney(float money, std::optional<std::string> orderId, SuccessBlock success,
                              FailureBlock failure, bool showProgress);
  void getTenYearsGiftWithSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);
  void chkluckyWithSuccess(SuccessBlock success, FailureBlock failure, bool showProgress);

  // What the client asked the application window to show, the latest 256 in order, and whether
  // a spinner is on the window now; tests read them.
  struct WindowEvent {
    enum class Kind { SpinnerRemoved, SpinnerShown, InfoToast, TimedToast, TimedToastEnded };
    Kind kind;
    std::string text;
  };
  static const std::vector<WindowEvent>& windowEvents();
  static bool windowHasSpinner();
  static void clearWindowEvents();

 private:
  enum class Transport { RawGet, JsonGet, JsonPost, Multipart };

  // The session records the forms copy fields from, as the user defaults hold them.
  struct SessionRecordsRead {
    platform::Json sso;
    platform::Json baseInfo;
  };
  // Read again only once the user defaults have changed since the last read.
  static std::shared_ptr<const SessionRecordsRead> sessionRecords();

  // The fields of one command, with the session records as they are at the moment it is built.
  // Absent texts leave their field out.
  class Form {
   public:
    explicit Form(std::string command);
    Form& text(const char* name, std::optional<std::string> value);
    Form& integer(const char* name, long long value);
    Form& number(const char* name, float value);
    // Fields of `sso_verify` copied under their own names, as stored.
    Form& session(std::initializer_list<const char*> fields);
    // Every field of `sso_verify`.
    Form& wholeSession();
    // The session's user id as stored, and read as a 32-bit integer (0 without a session).
    Form& sessionIdText(const char* name);
    Form& sessionIdInteger(const char* name);
    Form& baseInfoText(const char* name, const char* field);
    // `linkAddr` = the bound mobile number, only when `baseInfo` says one is bound.
    Form& boundMobile();
    platform::Json params() const;

   private:
    std::string command_;
    platform::Json fields_ = platform::Json::object();
    std::shared_ptr<const SessionRecordsRead> records_;
    const platform::Json& sso_;
    const platform::Json& baseInfo_;
  };

  AFNetWorkTool() = default;

  // Built again only once the settings have changed.
  static const std::string& interfaceUrl();
  void post(const Form& form, SuccessBlock success, FailureBlock failure, bool showProgress);
  void get(const Form& form, SuccessBlock success, FailureBlock failure, bool showProgress);
  // The hero and item commands: the cached reply when the file is there, else the POST.
  void postOrCached(const Form& form, std::string_view folder, const std::string& file,
                    SuccessBlock success, FailureBlock failure, bool showProgress);

  void send(Transport transport, const std::string& urlStr, const platform::Json& paramDic,
            std::optional<std::string> filePath, SuccessBlock success, FailureBlock failure,
            bool showProgress);
  void finish(Transport transport, const platform::HttpResult& result, const SuccessBlock& success,
              const FailureBlock& failure);
  void readEnvelope(Transport transport, const platform::Json& reply, const SuccessBlock& success);
  void forcedLogout();
  bool forcedLogoutUnderWay_ = false;

  // Window feedback: the spinner over the application window and the toasts.
  static void removeWindowSpinner();
  static void showWindowSpinner();
  static void showInfoToast(const std::string& text);
  // The 2-second toast; `completion` runs on the main loop once it has gone.
  static void showTimedToast(const std::string& text, std::function<void()> completion);
  // The push token the application delegate keeps, read by "UpdateDevice" and "RemoveDevice".
  static std::optional<std::string> deviceToken();
};

}  // namespace varsk
