#include "sim/Host.h"
#include "shared/Wire.h"
#include "platform/foundation/Json.h"
#include "app/service/Tool.h"  // refused
#include "home/HomeVC.h"  // refused
