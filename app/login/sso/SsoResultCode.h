#pragma once

namespace varsk {

// Result codes of a login run, as its callers and their texts know them.
enum SsoResultCode : int {
  kSsoOk = 0,
  kSsoRefused = 1,  // the login server refused (steps 2, 3)
  kSsoInvalidArguments = 2,
  kSsoNetworkError = 3,       // connect, send or receive failed, or a reply of unexpected form
  kSsoSystemError = 4,        // no client, or the service login refused (step 8)
  kSsoTimeout = 5,            // the time budget is used up
  kSsoTicketRefused = 6,      // step 6
  kSsoNeedsBinding = 7,       // a mobile number bound to no account (step 3)
  kSsoBanned = 8,             // step 2
  kSsoNoSecondChallenge = 15  // step 5
};

}  // namespace varsk
