// A folder named like the shell is not the shell.
#include "home/HomeVC.h"  // refused
