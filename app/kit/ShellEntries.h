#pragma once

#include <memory>

#include "platform/foundation/JsonFwd.h"

namespace platform {
class ViewController;
}  // namespace platform

namespace varsk {

// What the kit and the app core ask of the screens and features above them without including
// them. The shell, the one part of app/ that reaches the feature folders, defines these
// (app/shell/ShellEntries.cpp), so that every program linking the app gets them.
namespace shell {

// A new login screen, for the kit's login prompt.
std::shared_ptr<platform::ViewController> makeLoginScreen();

// The account screens the login screen opens: the SMS check of a new device, with the login
// reply's details, and the password retrieval page.
std::shared_ptr<platform::ViewController> makeNewDeviceCheckScreen(platform::Json details);
std::shared_ptr<platform::ViewController> makePasswordRetrievalPage();

// Starts the shared IM client with the saved IM session (`sso_verify_2`): its ticket, user id
// and user name.
void startImWithSavedSession();

}  // namespace shell

}  // namespace varsk
