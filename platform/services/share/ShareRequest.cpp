/*
 * Holds one presented share sheet's data and ends it at most once: finish stores the response and
 * runs the completion, and per-platform content is created on first use through content(), while
 * contentIfSet only looks.
 */
#include "platform/services/share/ShareRequest.h"

#include <algorithm>

namespace platform {

ShareRequest::ShareRequest(std::string text, ImagePtr image, std::vector<std::string> requested,
                           std::vector<std::string> offered, Completion completion)
    : text_(std::move(text)),
      image_(std::move(image)),
      requested_(std::move(requested)),
      offered_(std::move(offered)),
      completion_(std::move(completion)) {}

bool ShareRequest::offers(const std::string& platform) const {
  return std::find(offered_.begin(), offered_.end(), platform) != offered_.end();
}

const SharePlatformContent* ShareRequest::contentIfSet(const std::string& platform) const {
  auto it = contents_.find(platform);
  return it == contents_.end() ? nullptr : &it->second;
}

// A second call is ignored, so the stored response and the completion come only from the first
// finish.
void ShareRequest::finish(const ShareResponse& response) {
  if (finished_) return;
  finished_ = true;
  response_ = response;
  // The completion is moved out before it runs, so the request no longer holds it or what it
  // captures; an empty completion is skipped.
  auto completion = std::move(completion_);
  if (completion) completion(response);
}

}  // namespace platform
