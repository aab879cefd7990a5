#pragma once

#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace platform {

// Segments side by side; a tap selects the one under the finger and sends value-changed.
class SegmentedControl : public Control {
 public:
  static constexpr int kNoSegment = -1;

  explicit SegmentedControl(std::vector<std::string> items = {}, const Rect& frame = {});

  int numberOfSegments() const { return static_cast<int>(items_.size()); }
  std::string titleForSegment(int index) const;
  void setTitle(std::string title, int index);
  int selectedSegmentIndex() const { return selected_; }
  void setSelectedSegmentIndex(int index);
  bool isMomentary() const { return momentary_; }
  void setMomentary(bool momentary) { momentary_ = momentary; }
  bool isSegmentEnabled(int index) const;
  void setSegmentEnabled(bool enabled, int index);
  // The segment under a point of the control, or kNoSegment.
  int segmentAt(Point location) const;

  void draw(BitmapContext& context) const override;

 protected:
  void endTracking(Point location, bool inside) override;

 private:
  std::vector<std::string> items_;
  std::vector<bool> enabled_;
  int selected_ = kNoSegment;
  bool momentary_ = false;
};

}  // namespace platform
