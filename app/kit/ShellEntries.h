#pragma once

#include <memory>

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

// Starts the shared IM client with the saved IM session (`sso_verify_2`): its ticket, user id
// and user name.
void startImWithSavedSession();

}  // namespace shell

}  // namespace varsk
