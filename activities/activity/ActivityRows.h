#pragma once

#include <memory>

#include "platform/foundation/JsonFwd.h"

namespace platform {
class TableView;
class TableViewCell;
class ViewController;
}  // namespace platform

namespace varsk {

// What every activity list does with a row: ended activities show as photo cards that open
// their photo grid, the others as activity cards that open the detail page.
namespace ActivityRows {

std::shared_ptr<platform::TableViewCell> cell(platform::TableView& table,
                                              const platform::Json& item);
double height(const platform::Json& item);
// No accessory, no selection look, the lists' grey behind.
void style(platform::TableViewCell& cell);
// `actType` tells the detail page which list opened it.
void open(platform::ViewController& from, const platform::Json& item, int actType);

}  // namespace ActivityRows

}  // namespace varsk
