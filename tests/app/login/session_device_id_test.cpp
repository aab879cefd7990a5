/*
 * Drives the user-information request after an account login and checks what it sends: the session
 * fields copied from the stored sso_verify record, the kind, and a device id that is made on first
 * use, kept in the keychain and then reused. The same file tests the random trade-number generator
 * on length and alphabet, and the keychain helpers that archive one object per service, including
 * the device-id entry. UserInformation turns the callback request into a blocking call by waiting
 * on a done flag, and reads the fields of the last GetUserLoginInfo request the fake service
 * recorded.
 */
#include <map>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "app/service/AFNetWorkTool.h"
#include "platform/foundation/Keychain.h"
#include "tests/app/login/login_fixture.h"

namespace {

using logintest::Json;
using varsk::AFNetWorkTool;
using varsk::WQUserDataManager;

class UserInformation : public logintest::LoginTest {
 protected:
  // Sends the user information with a kind and waits for its answer.
  Json userInfo(int kind) {
    // Both callbacks capture these locals by reference, and each sets done, so the wait below ends
    // on success and on error alike.
    Json content;
    bool done = false;
    AFNetWorkTool::sharedClient().getUserInfoSuccess(
        [&](const Json& c, bool ok) {
          // A reply delivered with ok false is replaced by the text refused, so callers reading
          // content fields never see a refused payload as real data.
          content = ok ? c : Json("refused");
          done = true;
        },
        [&](const std::string& error) {
          content = error;
          done = true;
        },
        kind, false);
    // A timeout fails the test but still returns whatever content holds, which is null when no
    // callback ran.
    EXPECT_TRUE(waitFor([&] { return done; }));
    return content;
  }

  std::map<std::string, std::string> lastFields() {
    // Gives an empty map when no such request was recorded, so indexing a key then yields an empty
    // string.
    auto request = service().lastRequest("GetUserLoginInfo");
    return request ? request->fields : std::map<std::string, std::string>{};
  }
};

TEST_F(UserInformation, GoesWithTheSessionTheKindAndOneDeviceIdForEveryRequest) {
  // The login stores the sso_verify session that the request then copies field by field.
  ASSERT_EQ(AFNetWorkTool::sharedClient().loginWithAccount("demo", 1, "demo1234"), "登录成功");
  Json content = userInfo(0);
  EXPECT_EQ(content["baseInfo"]["UserId"], "10001");
  EXPECT_EQ(content["vipLk"]["level"], 3);

  auto fields = lastFields();
  Json session = defaults().dictionary("sso_verify");
  for (const char* key : {"id", "ST", "platform", "srv_id", "userName"})
    EXPECT_EQ(fields[key], platform::jsonText(session[key])) << key;
  EXPECT_EQ(fields["kind"], "0");
  const std::string devid = fields["devid"];
  // The id is the fixed ten-digit prefix followed by thirty capitals or digits, forty characters
  // in all.
  EXPECT_TRUE(std::regex_match(devid, std::regex("1773108000[A-Z0-9]{30}"))) << devid;
  // The keychain device-id entry now holds the same id.
  EXPECT_EQ(WQUserDataManager::readPassWord(), devid);

  // An hour later, a request with kind -1 must reuse the stored id rather than draw a new one.
  platform::RunLoop::main().advance(3600);
  userInfo(-1);
  fields = lastFields();
  EXPECT_EQ(fields["kind"], "-1");
  EXPECT_EQ(fields["devid"], devid) << "made once, then reused";
  EXPECT_EQ(defaultsFile().find(devid), std::string::npos) << "kept in the keychain only";
}

TEST_F(UserInformation, ADeviceIdThatCannotBeReadIsMadeAnew) {
  ASSERT_EQ(AFNetWorkTool::sharedClient().loginWithAccount("demo", 1, "demo1234"), "登录成功");
  // Overwrites the device-id keychain item with a value that cannot be read back as an id, so the
  // next request must make and store a fresh one.
  platform::Keychain::standard().set("com.drav.app.allinfo", "com.drav.app.allinfo", "\x01garbage");
  userInfo(0);
  const std::string devid = lastFields()["devid"];
  // Forty characters: the ten-digit prefix plus the thirty drawn ones.
  EXPECT_EQ(devid.size(), 40u);
  EXPECT_EQ(WQUserDataManager::readPassWord(), devid);
}

TEST_F(UserInformation, ANewDeviceOfAnAccountThatVerifiesDevicesComesBackWhole) {
  ASSERT_EQ(
      AFNetWorkTool::sharedClient().loginWithAccount("mailfan@varsk.example.com", 2, "mail5678"),
      "登录成功");
  Json reply;
  bool ok = true;
  // No failure callback is given: this reply must come through success with ok false and the whole
  // reply, so the wait keys on reply being filled.
  AFNetWorkTool::sharedClient().getUserInfoSuccess(
      [&](const Json& c, bool o) {
        reply = c;
        ok = o;
      },
      nullptr, 0, false);
  ASSERT_TRUE(waitFor([&] { return !reply.is_null(); }));
  EXPECT_FALSE(ok);
  // The device-verification reply keeps its code and its content, including the take field,
  // instead of being reduced to an error text.
  EXPECT_EQ(reply["code"], 7007);
  EXPECT_TRUE(reply["content"].contains("take"));
}

class DeviceTradeNo : public testsupport::SandboxTest {};

TEST_F(DeviceTradeNo, IsThatManyCapitalsAndDigits) {
  auto& client = AFNetWorkTool::sharedClient();
  // Zero and negative lengths both give an empty string.
  EXPECT_EQ(client.generateDeviceTradeNO(0), "");
  EXPECT_EQ(client.generateDeviceTradeNO(-3), "");
  const std::string a = client.generateDeviceTradeNO(30);
  EXPECT_TRUE(std::regex_match(a, std::regex("[A-Z0-9]{30}"))) << a;
  // Two draws of the same length differ, so the result is not a fixed string.
  EXPECT_NE(a, client.generateDeviceTradeNO(30));
  // Every character of the alphabet turns up in a long draw.
  const std::string many = client.generateDeviceTradeNO(4000);
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
    EXPECT_NE(many.find(c), std::string::npos) << c;
}

class KeychainItems : public testsupport::SandboxTest {};

TEST_F(KeychainItems, HoldOneArchivedObjectPerService) {
  // Service and account are set to the same name, which gives each service a single item.
  Json query = WQUserDataManager::getKeychainQuery("com.example.svc");
  EXPECT_EQ(query["service"], "com.example.svc");
  EXPECT_EQ(query["account"], "com.example.svc");
  EXPECT_EQ(query["class"], "genericPassword");
  EXPECT_EQ(query["accessible"], "afterFirstUnlock");

  EXPECT_FALSE(WQUserDataManager::load("com.example.svc"));
  WQUserDataManager::save("com.example.svc", Json{{"a", 1}, {"b", "二"}});
  // The second save replaces the first whole, so key b does not survive.
  WQUserDataManager::save("com.example.svc", Json{{"a", 2}});
  EXPECT_EQ(WQUserDataManager::load("com.example.svc"), (Json{{"a", 2}}));
  EXPECT_TRUE(platform::Keychain::standard().contains("com.example.svc", "com.example.svc"));
  WQUserDataManager::deleteItem("com.example.svc");
  EXPECT_FALSE(WQUserDataManager::load("com.example.svc"));

  WQUserDataManager::savePassWord("1773108000ABC");
  EXPECT_EQ(WQUserDataManager::readPassWord(), "1773108000ABC");
  // A number stored under the device-id key shows that readPassWord accepts only a text value.
  WQUserDataManager::save(WQUserDataManager::kDeviceIdService,
                          Json{{WQUserDataManager::kDeviceIdKey, 12}});
  EXPECT_FALSE(WQUserDataManager::readPassWord()) << "only a text is a device id";
  WQUserDataManager::deletePassWord();
  EXPECT_FALSE(WQUserDataManager::readPassWord());
}

}  // namespace
