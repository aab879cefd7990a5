#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "app/widgets/HomeView_MeansView.h"
#include "encyclopedia/hero/HeroView.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ScrollView.h"

namespace varsk {

// Every hero of the game on three camp pages ("蜀国", "魏国", "中立") under a title strip; the
// strip and a swipe switch pages. The list is asked for once, when the view loads; a tapped
// hero opens its detail.
class HomeVC_hero : public BaseNavigationViewController,
                    public HomeView_MeansViewDelegate,
                    public platform::ScrollViewDelegate,
                    public HeroViewDelegate {
 public:
  static constexpr const char* kFailedText = "获取英雄列表失败";

  void viewDidLoad() override;
  void didReceiveMemoryWarning() override;

  void collectionCellSwitch(std::int64_t index) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
  void imgTapWithDic(const platform::Json& hero) override;
  // One camp page (0 to 2) from the camp's hero records.
  void createCountryViewWithAry(const platform::Json& ary, int colType);

  const std::shared_ptr<HomeView_MeansView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }
  const platform::Json& country_first() const { return country_first_; }
  const platform::Json& country_second() const { return country_second_; }
  const platform::Json& country_third() const { return country_third_; }

 private:
  void createCollectionView();
  void createScrollView();
  void getHeroListFromServer();
  void heroListArrived(const platform::Json& content, bool ok);

  std::shared_ptr<HomeView_MeansView> collectionView_;
  std::shared_ptr<platform::ScrollView> scrollView_;
  platform::Json country_first_ = platform::Json::array();
  platform::Json country_second_ = platform::Json::array();
  platform::Json country_third_ = platform::Json::array();
};

}  // namespace varsk
