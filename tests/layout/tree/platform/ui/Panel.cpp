#include "platform/ui/Panel.h"
#include "sim/Host.h"  // refused
#include "home/HomeVC.h"  // refused
