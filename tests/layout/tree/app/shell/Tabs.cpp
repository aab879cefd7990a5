// The shell puts the features together.
#include "app/shell/Tabs.h"
#include "home/HomeVC.h"
#include "im/IMDravTool.h"
#include "sim/Host.h"  // refused
