#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PendingTransition.h"
#include "platform/ui/View.h"

namespace platform {

class ViewController;

// The screen's one window: the root screen's view, the views of presented screens above it,
// and the overlays (alerts, action sheets, toasts) on top. It keeps the first responder and
// the keyboard, delivers touches through the hit path, and lays out views when the run loop
// turns.
class Window : public View {
 public:
  enum class OverlayKind { ProgressHUD, Toast, Alert, ActionSheet };
  struct Overlay {
    OverlayKind kind;
    std::shared_ptr<View> view;
  };

  // The size of the screen unless given.
  Window();
  explicit Window(const Rect& frame);
  ~Window() override;

  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  void setRootViewController(std::shared_ptr<ViewController> controller);
  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  static std::shared_ptr<Window> keyWindow();

  // The screen the player looks at: the last presented one, else the root.
  std::shared_ptr<ViewController> topPresentedViewController() const;

  // The field being edited, and the keyboard it brought up.
  View* firstResponderView() const { return firstResponder_; }
  bool isKeyboardVisible() const { return keyboardVisible_; }
  Rect keyboardFrame() const;

  // HUDs, toasts, alerts and action sheets on screen now, in the order they were shown.
  std::vector<Overlay> overlays() const;

  // Touches as a finger makes them, at points of the window: through hit testing, to the
  // control, gesture recogniser or responder chain a phone would give them to. A touch on the
  // keyboard goes to the keyboard.
  void sendTap(Point point, int tapCount = 1);
  void sendTouchSequence(const std::vector<Point>& points);

  // Lays out this window until nothing more needs layout.
  void settleLayout();
  // Lays out every window now (the run loop does it once per turn when something changed).
  static void layoutAllWindows();
  static void scheduleLayoutPass();

  // Platform internals: the screens, fields and overlays call these.
  void addContentView(std::shared_ptr<View> view);
  void addOverlay(OverlayKind kind, std::shared_ptr<View> view);
  void recordOverlay(OverlayKind kind, const std::shared_ptr<View>& view);
  // The previous first responder resigns (and may refuse); the keyboard notification follows
  // with showKeyboard() once the field has begun editing.
  bool makeFirstResponder(View* view);
  void showKeyboard();
  void firstResponderDidResign(View* view);
  void forceResign(View* view);
  PendingTransition& presentationTransition() { return presentation_; }

 private:
  void postKeyboard(bool show);
  std::shared_ptr<ViewController> root_;
  View* firstResponder_ = nullptr;
  bool visible_ = false;
  bool keyboardVisible_ = false;
  bool switchingResponder_ = false;
  struct Record {
    OverlayKind kind;
    std::weak_ptr<View> view;
  };
  std::vector<Record> overlays_;
  PendingTransition presentation_;
};

}  // namespace platform
