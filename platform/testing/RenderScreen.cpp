#include "platform/testing/RenderScreen.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/foundation/Device.h"
#include "platform/foundation/Files.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/ui/Window.h"

namespace platform {

ActionResult renderScreen(const std::filesystem::path& path) {
  auto window = Window::keyWindow();
  if (!window) return ActionResult::fail("no key window");
  return renderScreen(*window, path);
}

namespace {

// The keyboard: under alerts and toasts, over everything else.
void drawKeyboard(BitmapContext& context, const Rect& keyboard) {
  context.fillRect(keyboard, Color::rgb(209, 213, 219));
  const double keyWidth = keyboard.width() / 10;
  for (int row = 0; row < 4; ++row)
    for (int key = 0; key < 10; ++key)
      context.fillRoundedRect(
          Rect(keyboard.x() + key * keyWidth + 3, keyboard.y() + 8 + row * 52, keyWidth - 6, 42), 5,
          Color::whiteColor());
}

// The surface shots are drawn on, kept for the next shot of the same size: the memory of a fresh
// one costs more to touch for the first time than the whole drawing. Every shot paints all of
// it first, and every view gives back the state it changed, so nothing of the last one shows.
BitmapContext& surfaceFor(Size size, double scale) {
  static std::unique_ptr<BitmapContext> kept;
  if (!kept || kept->size() != size || kept->scale() != scale)
    kept = std::make_unique<BitmapContext>(size, scale, true);
  return *kept;
}

}  // namespace

ActionResult renderScreen(Window& window, const std::filesystem::path& path, double scale) {
  window.settleLayout();
  BitmapContext& context =
      surfaceFor(window.bounds().size, scale > 0 ? scale : Device::screenScale());
  context.fillRect(window.bounds(), Color::whiteColor());
  std::vector<const View*> onTop;
  for (const auto& o : window.overlays())
    if (o.kind != Window::OverlayKind::ProgressHUD && o.view->superview() == &window)
      onTop.push_back(o.view.get());
  bool keyboardDrawn = !window.isKeyboardVisible();
  if (!window.backgroundColor().isClear())
    context.fillRect(window.bounds(), window.backgroundColor());
  for (const auto& sub : window.subviews()) {
    if (!keyboardDrawn && std::find(onTop.begin(), onTop.end(), sub.get()) != onTop.end()) {
      drawKeyboard(context, window.keyboardFrame());
      keyboardDrawn = true;
    }
    context.save();
    Rect f = sub->frame();
    context.translate(f.x(), f.y());
    sub->renderInContext(context);
    context.restore();
  }
  if (!keyboardDrawn) drawKeyboard(context, window.keyboardFrame());
  auto image = context.makeImage();
  if (!image || image->isEmpty()) return ActionResult::fail("nothing could be drawn");
  std::string png = image->pngData();
  if (png.empty()) return ActionResult::fail("the picture could not be encoded as PNG");
  // A picture the user asked for, to be shown and passed around: not private.
  if (!writeFileAtomically(path, png, 0644))
    return ActionResult::fail("could not write " + path.string());
  return ActionResult::done();
}

}  // namespace platform
