/*
 * Makes the list search bar and decides which records match its text. The bar's delegate receives
 * the editing events and calls the cancel helpers. listRecordsMatching filters the full record
 * list by one text field.
 */
#include "app/widgets/ListSearch.h"

#include "app/kit/Skin.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Text.h"

namespace varsk {

namespace {
constexpr const char* kPlaceholder = "搜索";
constexpr double kBorderWidth = 2;
}  // namespace

std::shared_ptr<platform::SearchBar> makeListSearchBar(
    std::weak_ptr<platform::SearchBarDelegate> delegate) {
  // The width is fixed at 320 points, whatever the screen is.
  auto bar = platform::make<platform::SearchBar>(platform::Rect(0, 0, 320, 44));
  bar->setPlaceholder(kPlaceholder);
  bar->setTintColor(Skin::accent());
  bar->setBarTintColor(Skin::background());
  bar->setBackgroundColor(platform::Color::clear());
  bar->layer().setBorderWidth(kBorderWidth);
  bar->layer().setBorderColor(Skin::background());
  auto& traits = bar->textField()->traits();
  traits.keyboardType = platform::KeyboardType::Default;
  // Autocorrection and capitalisation are off so that what the player types reaches the match as
  // typed.
  traits.autocorrection = platform::AutocorrectionType::No;
  traits.autocapitalization = platform::AutocapitalizationType::None;
  bar->setDelegate(std::move(delegate));
  return bar;
}

void showListSearchCancel(platform::SearchBar& bar) {
  bar.setShowsCancelButton(true, true);
  bar.cancelButton()->setBackgroundColor(platform::Color::clear());
  bar.cancelButton()->setTitleColor(Skin::accent(), platform::kControlStateNormal);
}

void hideListSearchCancel(platform::SearchBar& bar) { bar.setShowsCancelButton(false, true); }

platform::Json listRecordsMatching(const platform::Json& records, std::string_view key,
                                   std::string_view text) {
  platform::Json out = platform::Json::array();
  // Input that is not an array gives an empty result rather than an error.
  if (!records.is_array()) return out;
  // Matching records are copied whole, in their original order.
  for (const auto& record : records)
    if (platform::containsIgnoringCaseAndDiacritics(platform::jsonText(record, key), text))
      out.push_back(record);
  return out;
}

}  // namespace varsk
