#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"

namespace platform {}  // namespace platform
