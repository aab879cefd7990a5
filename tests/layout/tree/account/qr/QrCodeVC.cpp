// A feature opens another feature's screens, and includes nothing else of it.
#include "account/qr/QrCodeVC.h"
#include "app/kit/Skin.h"
#include "shared/Config.h"
#include "platform/ui/View.h"
#include "activities/activity/ActivityDetailVC.h"
#include "activities/activity/ActivityListVC_part.h"
#include "home/HomeViewController.h"
#  include "encyclopedia/hero/HeroDetailVC.h"
#include "im/IMDravTool.h"  // refused
#include "encyclopedia/hero/HeroVCHelper.h"  // refused
#include "home/HomeVC.cpp"  // refused
#include "sim/Host.h"  // refused
