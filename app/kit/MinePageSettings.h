#pragma once

#include "shared/Config.h"

namespace varsk {

// The maker's web hosts of the battle-record, memoir and share-list pages, each as host or
// host:port, optionally with the path the site is served under; the pages are plain HTTP.
inline constexpr Setting kScoreWebHost{"score_web_host", "127.0.0.1:8381"};
inline constexpr Setting kMemoirWebHost{"memoir_web_host", "127.0.0.1:8381"};
inline constexpr Setting kPageViewWebHost{"pageview_web_host", "127.0.0.1:8381/pageview"};

// The access text the battle-record page's key starts with, the same for every player.
inline constexpr Setting kRecordAccessText{"record_access_text", "VRK#SCORE5!", true};

}  // namespace varsk
