#pragma once

namespace platform {

// Forgets every process-wide state of the outside services' stand-ins: their settings and
// records, analytics events, push registrations, aliases and click reports, local
// notifications, the payment app's orders, the share sheet, phone calls, sounds played, the
// camera's torch, the picture loads under way and the pictures in memory. For tests, which each
// start from a fresh phone.
void resetServiceState();

}  // namespace platform
