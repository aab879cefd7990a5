// Outside the shell the app core opens no feature screen itself.
#include "app/kit/Navigation.h"
#include "app/shell/ShellEntries.h"
#include "shared/Config.h"
#include "platform/ui/View.h"
#include "account/qr/QrCodeVC.h"  // refused
#include "sim/Host.h"  // refused
