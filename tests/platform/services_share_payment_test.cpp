#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/services/ApplicationLink.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/services/share/ShareSheet.h"
#include "tests/support/SandboxTest.h"

using namespace platform;
using nlohmann::json;

namespace {

const std::vector<std::string> kFour = {kShareWeChatSession, kShareWeChatTimeline, kShareQQ,
                                        kShareQzone};
constexpr const char* kScheme = "dravLarnek";
const std::string kOrder =
    R"(partner="2088"&seller_id="shop@example.com"&out_trade_no="TELK2026031010000012345678"&total_fee="90.00"&sign="a%2Bb=="&sign_type="RSA")";

// The application's URL entry as the app delegate wires it: the payment result first, then
// the share sheet.
class UrlEntryApp : public ApplicationLink {
 public:
  bool openURL(const std::string& url, const std::string& source) override {
    opened.emplace_back(url, source);
    PaymentApp::shared().processOrderWithPaymentResult(
        url, [this](const json& result) { paymentResults.push_back(result); });
    ShareSheet::shared().handleOpenURL(url);
    return true;
  }
  std::vector<std::pair<std::string, std::string>> opened;
  std::vector<json> paymentResults;
};

class ServicesShareTest : public testsupport::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ServiceSettings::shared().reset();
    ServiceRecorder::shared().clear();
    ApplicationLink::install(app);
    auto& sheet = ShareSheet::shared();
    sheet.setAppKey("a7e3b09d41c6f82e5d0b9c17");
    sheet.setQQData("1207395846", "qqKey0123456789a", "http://www.example.com");
    sheet.setQQSupportWebView(false);
    sheet.setWeChatData("wx3e0a7d6b2c41e9f5", "7ab0e1f28c93d46e05fa1b7c2e8d9034",
                        "http://www.example.com");
    sheet.hideNotInstalledPlatforms({"qq", "qzone", "wxsession", "wxtimeline"});
  }

  std::shared_ptr<ShareRequest> present(std::vector<ShareResponse>& responses) {
    return ShareSheet::shared().present(
        "a7e3b09d41c6f82e5d0b9c17", "尽在Varsk盒子", Image::emptyNamed("share_history.png"), kFour,
        [&responses](const ShareResponse& response) { responses.push_back(response); });
  }

  std::shared_ptr<UrlEntryApp> app = std::make_shared<UrlEntryApp>();
};

using ServicesPaymentTest = ServicesShareTest;

}  // namespace

TEST_F(ServicesShareTest, TheSheetOffersOnlyInstalledPlatformsInTheirOrder) {
  std::vector<ShareResponse> responses;
  EXPECT_EQ(present(responses)->platforms(), kFour);

  ServiceSettings::shared().set(ShareSheet::kInstalledSetting, json::array({"qq", "wxtimeline"}));
  auto sheet = present(responses);
  EXPECT_EQ(sheet->platforms(), (std::vector<std::string>{"wxtimeline", "qq"}));
  EXPECT_FALSE(ShareSheet::shared().choose(kShareWeChatSession));
  RunLoop::main().drain();
  ASSERT_EQ(responses.size(), 1u) << "the first sheet was closed by the second";
  EXPECT_EQ(responses[0].outcome, ShareOutcome::Cancel);
  // The shared sheet outlives the test: close it while its handler's list still exists.
  ShareSheet::shared().dismiss();
  RunLoop::main().drain();
}

TEST_F(ServicesShareTest, AChosenPlatformSendsItsContentAndReturnsThroughTheUrlEntry) {
  std::vector<ShareResponse> responses;
  auto sheet = present(responses);
  auto& wechat = sheet->content(kShareWeChatSession);
  wechat.title = "lanternfox58战绩详情 击杀敌将数能绕地球两圈";
  wechat.url = "http://score.example.com/scorewebapp/score/index?key=QUJD";
  wechat.messageKind = kShareMessageWebPage;
  sheet->content(kShareQQ).messageKind = kShareMessageDefault;

  ASSERT_TRUE(ShareSheet::shared().choose(kShareWeChatSession));
  EXPECT_FALSE(ShareSheet::shared().current());
  EXPECT_TRUE(responses.empty());
  RunLoop::main().drain();

  ASSERT_EQ(app->opened.size(), 1u);
  EXPECT_EQ(app->opened[0].first.rfind("wx3e0a7d6b2c41e9f5://", 0), 0u);
  EXPECT_TRUE(app->paymentResults.empty()) << "a share return is not a payment result";
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].outcome, ShareOutcome::Success);
  EXPECT_EQ(responses[0].platform, kShareWeChatSession);

  auto shares = ServiceRecorder::shared().calls(ShareSheet::kService, "share");
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(shares[0].args["title"], wechat.title);
  EXPECT_EQ(shares[0].args["url"], wechat.url);
  EXPECT_EQ(shares[0].args["messageKind"], 4);
  EXPECT_EQ(shares[0].args["text"], "尽在Varsk盒子");
  EXPECT_EQ(shares[0].args["image"]["name"], "share_history.png");
  for (const auto& call : ServiceRecorder::shared().calls(ShareSheet::kService)) {
    auto line = call.args.dump();
    EXPECT_EQ(line.find("7ab0e1f28c93d46e05fa1b7c2e8d9034"), std::string::npos) << line;
    EXPECT_EQ(line.find("qqKey0123456789a"), std::string::npos) << line;
  }
}

TEST_F(ServicesShareTest, OutcomesComeFromTheSettingAndAClosedSheetIsACancel) {
  struct Case {
    const char* setting;
    ShareOutcome expected;
  };
  for (const Case& c :
       {Case{"cancel", ShareOutcome::Cancel}, Case{"failure", ShareOutcome::Failure},
        Case{"success", ShareOutcome::Success}}) {
    ServiceSettings::shared().set(ShareSheet::kOutcomeSetting, c.setting);
    std::vector<ShareResponse> responses;
    present(responses);
    ShareSheet::shared().choose(kShareQzone);
    RunLoop::main().drain();
    ASSERT_EQ(responses.size(), 1u) << c.setting;
    EXPECT_EQ(responses[0].outcome, c.expected) << c.setting;
    EXPECT_EQ(responses[0].platform, kShareQzone);
  }

  std::vector<ShareResponse> responses;
  present(responses);
  ShareSheet::shared().dismiss();
  RunLoop::main().drain();
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].outcome, ShareOutcome::Cancel);
  EXPECT_EQ(responses[0].platform, "");
  EXPECT_FALSE(ShareSheet::shared().handleOpenURL("wx3e0a7d6b2c41e9f5://share?result=success"))
      << "no share is waiting for a return";
}

TEST_F(ServicesPaymentTest, TheResultReachesThePayCallbackWithTheOrderUntouched) {
  ServiceSettings::shared().set(PaymentApp::kResultStatusSetting, "6001");
  ServiceSettings::shared().set(PaymentApp::kMemoSetting, "用户中途取消");
  std::vector<json> results;
  PaymentApp::shared().payOrder(kOrder, kScheme,
                                [&](const json& result) { results.push_back(result); });
  EXPECT_TRUE(results.empty());
  RunLoop::main().drain();

  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], (json{{"resultStatus", "6001"}, {"memo", "用户中途取消"}, {"result", ""}}));
  EXPECT_TRUE(app->opened.empty());
  EXPECT_EQ(PaymentApp::shared().orders(), std::vector<std::string>{kOrder});
  auto paid = ServiceRecorder::shared().calls(PaymentApp::kService, "payOrder");
  ASSERT_EQ(paid.size(), 1u);
  EXPECT_EQ(paid[0].args["order"], kOrder);
  EXPECT_EQ(paid[0].args["scheme"], kScheme);
}

TEST_F(ServicesPaymentTest, EveryStatusReturnsThroughTheUrlSchemeToTheResultProcessing) {
  ServiceSettings::shared().set(PaymentApp::kReturnRoadSetting, "url");
  for (const char* status : {"9000", "8000", "4000", "6001", "6002"}) {
    ServiceSettings::shared().set(PaymentApp::kResultStatusSetting, status);
    ServiceSettings::shared().set(PaymentApp::kResultSetting, "success=\"true\"&sign=\"x+y/z=\"");
    bool callbackRan = false;
    app->paymentResults.clear();
    app->opened.clear();
    PaymentApp::shared().payOrder(kOrder, kScheme, [&](const json&) { callbackRan = true; });
    RunLoop::main().drain();

    ASSERT_EQ(app->opened.size(), 1u) << status;
    EXPECT_EQ(app->opened[0].first.rfind("dravLarnek://", 0), 0u);
    EXPECT_EQ(app->opened[0].second, PaymentApp::kSourceApplication);
    EXPECT_FALSE(callbackRan) << "the pay callback is not called on the URL road";
    ASSERT_EQ(app->paymentResults.size(), 1u) << status;
    EXPECT_EQ(app->paymentResults[0]["resultStatus"], status);
    EXPECT_EQ(app->paymentResults[0]["result"], "success=\"true\"&sign=\"x+y/z=\"");
  }
}

TEST_F(ServicesPaymentTest, ForeignUrlsAreNotPaymentResults) {
  std::vector<json> results;
  auto keep = [&](const json& result) { results.push_back(result); };
  EXPECT_FALSE(PaymentApp::shared().processOrderWithPaymentResult(
      "dravLarnek://safepay/?%7B%22resultStatus%22%3A%229000%22%7D", keep))
      << "no order was ever handed over";
  PaymentApp::shared().payOrder(kOrder, kScheme, keep);
  RunLoop::main().drain();
  results.clear();
  for (const char* url :
       {"telk://back", "dravLarnek://other/?%7B%7D", "dravLarnek://safepay/?not-json",
        "dravLarnek://safepay/?%7B%7D", "evil://safepay/?%7B%22resultStatus%22%3A%229000%22%7D"}) {
    EXPECT_FALSE(PaymentApp::shared().processOrderWithPaymentResult(url, keep)) << url;
  }
  EXPECT_TRUE(PaymentApp::shared().processOrderWithPaymentResult(
      PaymentApp::resultURL(kScheme, {{"resultStatus", "9000"}}), keep));
  RunLoop::main().drain();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["resultStatus"], "9000");
}

TEST_F(ServicesPaymentTest, AnOrderWaitsForThePlayerWhenAnswersAreManual) {
  ServiceSettings::shared().set(PaymentApp::kAutoAnswerSetting, false);
  std::vector<json> results;
  PaymentApp::shared().payOrder(kOrder, kScheme,
                                [&](const json& result) { results.push_back(result); });
  RunLoop::main().advance(60);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(PaymentApp::shared().pendingOrder(), kOrder);

  PaymentApp::shared().finish("8000");
  RunLoop::main().drain();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0]["resultStatus"], "8000");
  EXPECT_FALSE(PaymentApp::shared().hasPendingOrder());
  PaymentApp::shared().finish();
  RunLoop::main().drain();
  EXPECT_EQ(results.size(), 1u) << "an order is answered once";
}
