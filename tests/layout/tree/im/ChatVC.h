#pragma once
// #include "home/news/NewsCell.h" is a comment, not an include.
#include <string>
#include "im/IMDravTool.h"
#include "home/news/NewsCell.h"  // refused
#include "account/qr/QrCodeVC.h"
