/*
 * Builds one creator's activity list: after the inherited list setup, it adds a header with the
 * creator's round head picture and display name, then starts the pull-to-refresh once so that page
 * 1 loads. Each page request sends the status filter, the page number and the fixed page size to
 * the activity service, with the creator's UserId taken from ActInfo_.
 */
#include "activities/activity/ActivityAdminVC.h"

#include "activities/activity/ActivityRecords.h"
#include "app/toolbox/ToolForCoding.h"
#include "app/toolbox/Tools.h"
#include "platform/foundation/Device.h"
#include "platform/ui/RefreshHeader.h"

namespace varsk {

namespace {

// Side of the head picture; half of it is the corner radius, so the picture is drawn as a circle.
constexpr double kHeadSide = 50;

}  // namespace

void ActivityAdminVC::viewDidLoad() {
  ActivityStatusListVC::viewDidLoad();
  createTableViewHeadView();
  tableView()->header()->beginRefreshing();
}

void ActivityAdminVC::requestPage(int page, int as, AFNetWorkTool::SuccessBlock success,
                                  AFNetWorkTool::FailureBlock failure) {
  // A missing or non-integer UserId gives 0; the value is narrowed to int for the request.
  const auto creator = platform::jsonInteger(ActInfo_, "UserId").value_or(0);
  AFNetWorkTool::sharedClient().createActivityWithStatus(
      as, page, kPageSize, static_cast<int>(creator), std::move(success), std::move(failure), true);
}

void ActivityAdminVC::createTableViewHeadView() {
  const platform::Color grey = platform::Color::rgb(238, 238, 238);
  auto head =
      platform::make<platform::View>(platform::Rect(0, 0, platform::Device::screenWidth(), 60));
  head->setBackgroundColor(grey);

  // At y 5 in the 60-high header, the 50-point picture leaves 5 points below it.
  headImageView_ = platform::make<platform::ImageView>(platform::Rect(15, 5, kHeadSide, kHeadSide));
  headImageView_->setBackgroundColor(platform::Color::whiteColor());
  headImageView_->layer().setBorderWidth(3);
  headImageView_->layer().setBorderColor(platform::Color::whiteColor());
  headImageView_->layer().setCornerRadius(kHeadSide / 2);
  headImageView_->setClipsToBounds(true);
  headImageView_->setImageWithURL(
      Tools::UTF8EncodedString(ActivityRecords::creatorPicture(ActInfo_)),
      platform::Image::named(kPlaceholderHead));
  head->addSubview(headImageView_);

  // x 75 is the picture's 15 + 50 plus a 10-point gap.
  nameLabel_ = platform::make<platform::Label>(platform::Rect(75, 5, 100, 50));
  ToolForCoding::initWihtLabel(*nameLabel_, platform::Color::darkGray(), 17, 1,
                               platform::TextAlignment::Left);
  nameLabel_->setText(platform::jsonText(ActInfo_, "DisplayName"));
  head->addSubview(nameLabel_);

  tableView()->setTableHeaderView(head);
}

}  // namespace varsk
