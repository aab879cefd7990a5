#pragma once

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

namespace varsk {

// The view of kind T that holds the view a tap recogniser watches, found through the view tree:
// the pictures of the hero pages reach their page this way, so a recogniser never holds its
// page. Null once the picture has left the page.
template <class T>
T* tappedOwner(const platform::GestureRecognizer& recognizer) {
  for (platform::View* view = recognizer.view(); view; view = view->superview())
    if (auto* owner = dynamic_cast<T*>(view)) return owner;
  return nullptr;
}

}  // namespace varsk
