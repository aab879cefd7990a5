#pragma once

#include "shared/Config.h"

namespace varsk {

// The application's own page in the phone's application store, which the update prompt opens.
inline constexpr Setting kAppStorePageUrl{"app_store_page_url",
                                          "itms-apps://apps.varsk.example/app/id1063298752"};

}  // namespace varsk
