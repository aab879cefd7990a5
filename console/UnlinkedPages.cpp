/*
 * Keeps a table from class name to a Maker that builds one page. The table serves the usage text,
 * the list of names, and the pushing of a made page onto the navigation stack in front. The map is
 * built once, on first use, and is ordered by name, so the usage text and the names come out
 * sorted. Only HappyShareDetailVC needs an address; every other maker ignores its argument.
 */
#include "console/UnlinkedPages.h"

#include <functional>
#include <map>
#include <memory>

#include "account/password/AccountOperationVC_setQuestion.h"
#include "account/password/GetPwdVC.h"
#include "activities/welfare/MobYearVC.h"
#include "activities/welfare/NewYearVC.h"
#include "activities/welfare/WelfareAppVC.h"
#include "app/kit/MinePageSettings.h"
#include "app/kit/Navigation.h"
#include "home/mine/HappyShareDetailVC.h"
#include "home/mine/HappyShareListVC.h"
#include "home/mine/HistoryShowVC.h"
#include "platform/testing/ViewQuery.h"
#include "platform/ui/NavigationController.h"
#include "shared/Config.h"

namespace console {

namespace {

using platform::ActionResult;
using Page = std::shared_ptr<platform::ViewController>;

// needsAddress makes openUnlinkedPage refuse an empty argument, and it adds " URL" after the name
// in the usage text.
struct Maker {
  bool needsAddress;
  std::function<Page(const std::string& address)> make;
};

// Both red-packet pages are made the same way, with a tmp dictionary whose type is "hongbao".
template <class RedPacketPage>
Page redPacket() {
  auto page = platform::make<RedPacketPage>();
  page->setTmpDic({{"type", "hongbao"}});
  return page;
}

const std::map<std::string, Maker>& makers() {
  static const std::map<std::string, Maker> all = {
      {"GetPwdVC",
       {false, [](const std::string&) -> Page { return platform::make<varsk::GetPwdVC>(); }}},
      {"AccountOperationVC_setQuestion",
       {false,
        [](const std::string&) -> Page {
          return platform::make<varsk::AccountOperationVC_setQuestion>();
        }}},
      {"HistoryShowVC",
       {false, [](const std::string&) -> Page { return platform::make<varsk::HistoryShowVC>(); }}},
      {"HappyShareListVC",
       {false,
        [](const std::string&) -> Page { return platform::make<varsk::HappyShareListVC>(); }}},
      {"HappyShareDetailVC",
       {true,
        [](const std::string& address) -> Page {
          auto page = platform::make<varsk::HappyShareDetailVC>();
          // A bare path is a page of the memoir site.
          page->setShareUrlStr(
              address.front() == '/'
                  ? "http://" + varsk::Config::shared().string(varsk::kMemoirWebHost) + address
                  : address);
          return page;
        }}},
      // The welfare list's app-gift and red-packet checks, which nothing calls, would open these.
      {"WelfareAppVC",
       {false,
        [](const std::string&) -> Page {
          auto page = platform::make<varsk::WelfareAppVC>();
          page->setTypeStr("dailyhb");
          return page;
        }}},
      {"NewYearVC",
       {false, [](const std::string&) -> Page { return redPacket<varsk::NewYearVC>(); }}},
      {"MobYearVC",
       {false, [](const std::string&) -> Page { return redPacket<varsk::MobYearVC>(); }}},
  };
  return all;
}

}  // namespace

// Names are joined with ", " in map order, so the text begins "AccountOperationVC_setQuestion,
// GetPwdVC, HappyShareDetailVC URL, HappyShareListVC, ...".
std::string unlinkedPageUsage() {
  std::string text;
  for (const auto& [name, maker] : makers())
    text += (text.empty() ? "" : ", ") + name + (maker.needsAddress ? " URL" : "");
  return text;
}

std::vector<std::string> unlinkedPageNames() {
  std::vector<std::string> names;
  for (const auto& entry : makers()) names.push_back(entry.first);
  return names;
}

ActionResult openUnlinkedPage(const std::string& name, const std::string& argument) {
  auto it = makers().find(name);
  // An unknown name fails with the same list the usage gives.
  if (it == makers().end())
    return ActionResult::fail("no such page; the pages are " + unlinkedPageUsage());
  if (it->second.needsAddress && argument.empty())
    return ActionResult::fail(name + " needs the address it shows");
  // The checks run in order (name, address, front stack), and the page is made only after all of
  // them pass, so a failure builds nothing.
  auto* front = platform::frontPage();
  if (!front) return ActionResult::fail("no navigation stack is in front");
  varsk::pushPage(*front, it->second.make(argument));
  return ActionResult::done();
}

}  // namespace console
