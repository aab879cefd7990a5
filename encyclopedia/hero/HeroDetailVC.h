#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/kit/BaseNavigationViewController.h"
#include "app/widgets/HomeView_MeansView.h"
#include "encyclopedia/hero/HeroDetail_second.h"
#include "platform/foundation/Json.h"
#include "platform/ui/ScrollView.h"

namespace varsk {

// One hero on three pages ("英雄简介", "基本攻略", "灵技能") under a title strip, built from the
// detail the screen asks for once, when its view loads. The opener sets `heroDic`, the hero's
// record of the list, before the view loads.
class HeroDetailVC : public BaseNavigationViewController,
                     public HomeView_MeansViewDelegate,
                     public platform::ScrollViewDelegate,
                     public HeroDetail_secondDelegate {
 public:
  static constexpr const char* kFailedText = "获取英雄详情失败";

  void viewDidLoad() override;
  void didReceiveMemoryWarning() override;

  void collectionCellSwitch(std::int64_t index) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
  void propRecommendTap(std::int32_t itemId) override;

  // Pages 1, 2 and 3 from the reply's content.
  void createHeroViewsWithDic(const platform::Json& dic);
  void createHeroRaidersWithDic(const platform::Json& dic);
  void createHeroSkillWithDic(const platform::Json& dic);

  const platform::Json& heroDic() const { return heroDic_; }
  void setHeroDic(platform::Json hero) { heroDic_ = std::move(hero); }
  const std::shared_ptr<HomeView_MeansView>& collectionView() const { return collectionView_; }
  const std::shared_ptr<platform::ScrollView>& scrollView() const { return scrollView_; }

 private:
  void createCollectionView();
  void createScrollView();
  void getHeroDetailFromServer();
  void heroDetailArrived(const platform::Json& content, bool ok);
  platform::Rect pageFrame(int page) const;

  platform::Json heroDic_;
  std::shared_ptr<HomeView_MeansView> collectionView_;
  std::shared_ptr<platform::ScrollView> scrollView_;
};

}  // namespace varsk
