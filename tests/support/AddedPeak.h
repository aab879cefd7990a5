#pragma once

namespace testsupport {

// What a test's own work adds to the process's resident memory at its highest. The peak (VmHWM)
// starts over from what the process holds when this is made, so that whatever the tests before
// it in the same process held counts for nothing.
class AddedPeak {
 public:
  AddedPeak();
  // False where the kernel does not let the peak start over: nothing is measured then.
  bool measures() const { return measures_; }
  // How far the peak has risen past what the process held at the start, in MiB.
  double mib() const;

 private:
  bool measures_ = false;
  double before_ = 0;
};

}  // namespace testsupport
