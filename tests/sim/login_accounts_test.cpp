#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "sim/SimAccounts.h"
#include "tests/support/SandboxTest.h"

namespace {

class LoginAccountsTest : public testsupport::SandboxTest {
 protected:
  sim::SimAccounts load() {
    auto accounts = sim::SimAccounts::load(sim::SimAccounts::defaultDataDir());
    EXPECT_TRUE(accounts);
    return accounts ? *accounts : sim::SimAccounts{};
  }
};

}  // namespace

TEST_F(LoginAccountsTest, DataSetHoldsTheAccountsTheDemoAndTestsNeed) {
  auto accounts = load();
  const auto* demo = accounts.findForLogin(1, "demo");
  ASSERT_TRUE(demo);
  EXPECT_EQ(demo->password, "demo1234");
  EXPECT_TRUE(demo->isBound());

  const auto* byMail = accounts.findForLogin(2, "mailfan@varsk.example.com");
  ASSERT_TRUE(byMail);
  EXPECT_EQ(byMail->account, "mailfan");
  const auto* byMobile = accounts.findForLogin(5, "13900139000");
  ASSERT_TRUE(byMobile);
  EXPECT_EQ(byMobile->account, "mobilefan");
  EXPECT_EQ(accounts.findForLogin(1, "13900139000"), nullptr);
  EXPECT_EQ(accounts.findForLogin(3, "demo"), nullptr);

  const auto* unbound = accounts.findByMobile("13700137000");
  ASSERT_TRUE(unbound);
  EXPECT_FALSE(unbound->isBound());
  const auto* banned = accounts.findByAccount("cheater");
  ASSERT_TRUE(banned);
  EXPECT_TRUE(banned->banned);
  EXPECT_FALSE(banned->banText.empty());

  // Empty fields of some accounts never match an empty search.
  EXPECT_EQ(accounts.findByEmail(""), nullptr);
  EXPECT_EQ(accounts.findByMobile(""), nullptr);
  EXPECT_EQ(accounts.findByAccount(""), nullptr);
}

TEST_F(LoginAccountsTest, UserIdsAreUniqueAndFriendshipsGoBothWays) {
  auto accounts = load();
  std::set<std::uint64_t> ids;
  std::size_t friendships = 0;
  for (const auto& a : accounts.all()) {
    if (!a.isBound()) continue;
    EXPECT_TRUE(ids.insert(a.userId).second) << a.account;
    for (auto id : a.friends) {
      const auto* other = accounts.findByUserId(id);
      ASSERT_TRUE(other) << a.account << " -> " << id;
      EXPECT_NE(std::find(other->friends.begin(), other->friends.end(), a.userId),
                other->friends.end())
          << a.account << " and " << other->account;
      ++friendships;
    }
  }
  EXPECT_GE(friendships / 2, 2u);
}

TEST_F(LoginAccountsTest, MissingOrMalformedDataLoadsNothing) {
  EXPECT_FALSE(sim::SimAccounts::load(home() / "nowhere"));
  std::ofstream(home() / "accounts.json") << "{\"accounts\": 3}";
  EXPECT_FALSE(sim::SimAccounts::load(home()));
  std::ofstream(home() / "accounts.json") << "not json";
  EXPECT_FALSE(sim::SimAccounts::load(home()));
}

TEST_F(LoginAccountsTest, UserIdLookupFindsTheFirstAccountOfAnIdAndSurvivesACopy) {
  std::ofstream(home() / "accounts.json") << R"({"accounts": [
      {"account": "first", "userId": 5},
      {"account": "other", "userId": 7},
      {"account": "second", "userId": 5},
      {"account": "unbound", "userId": 0}]})";
  auto loaded = sim::SimAccounts::load(home());
  ASSERT_TRUE(loaded);
  // The services keep copies; the lookup must point into the copy's own list.
  const sim::SimAccounts copy = *loaded;
  loaded.reset();
  const std::vector<std::pair<std::uint64_t, std::string>> cases{
      {5, "first"}, {7, "other"}, {0, ""}, {6, ""}};
  for (const auto& [id, account] : cases) {
    SCOPED_TRACE(id);
    const auto* found = copy.findByUserId(id);
    EXPECT_EQ(found ? found->account : "", account);
    if (found) {
      EXPECT_GE(found, copy.all().data());
      EXPECT_LT(found, copy.all().data() + copy.all().size());
    }
  }
}
