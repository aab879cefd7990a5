/*
 * Drives the image picker through the test screen, with a delegate that records what it hears, and
 * checks which sources are available, what the player sees, what a pick hands back and how the
 * picker leaves. The fixture resets the shared service settings around each test, so camera and
 * picture settings never carry over from one test to the next. `present` wires the delegate before
 * presenting, so the show events are recorded, and it waits out the transition before handing the
 * picker back. A pick with editing on yields the original picture, its centred square crop
 * rectangle and the cropped picture.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "platform/services/ServiceSettings.h"
#include "platform/testing/DescribeScreen.h"
#include "platform/testing/PlayerActions.h"
#include "platform/ui/ImagePickerController.h"
#include "tests/support/ScreenTest.h"

using namespace platform;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Keeps what the picker tells it; answers the pick itself only when asked to.
class Chooser : public ImagePickerControllerDelegate {
 public:
  // Each delegate call appends one entry in arrival order, so tests can match the whole sequence.
  std::vector<std::string> events;
  // Stays empty until a pick arrives, which is how the cancel test proves no picture was chosen.
  std::optional<ImagePickerMediaInfo> picked;
  // When false the picker stays presented after a pick, so the camera test can go on to inspect
  // it.
  bool dismissOnPick = true;

  void imagePickerControllerDidFinishPickingMediaWithInfo(
      ImagePickerController& picker, const ImagePickerMediaInfo& info) override {
    events.push_back("picked");
    picked = info;
    // Dismissing from inside the callback is what takes the picker off screen; the first pick test
    // waits one transition afterwards to see it gone.
    if (dismissOnPick) picker.dismissViewController(true);
  }
  void willShowViewController(NavigationController&, ViewController&, bool) override {
    events.push_back("will show");
  }
  void didShowViewController(NavigationController&, ViewController&, bool) override {
    events.push_back("did show");
  }
};

class ImagePickerTest : public testsupport::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Clearing before the test means the camera counts as present and the picker's own picture is
    // used unless a test sets otherwise.
    ServiceSettings::shared().reset();
    chooser = std::make_shared<Chooser>();
  }
  void TearDown() override {
    ServiceSettings::shared().reset();
    ScreenTest::TearDown();
  }
  // Editing is switched on here for every test, which is what makes each pick carry a square crop.
  std::shared_ptr<ImagePickerController> present(ImagePickerSourceType source) {
    auto picker = make<ImagePickerController>();
    picker->setDelegate(chooser);
    picker->setAllowsEditing(true);
    picker->setSourceType(source);
    screen_->presentViewController(picker, true);
    // Waits out the presentation so the picker is on screen and its show events have been
    // delivered before the test looks.
    loop().advance(kScreenTransitionDuration);
    return picker;
  }

  std::shared_ptr<Chooser> chooser;
};

TEST_F(ImagePickerTest, TheCameraIsASourceOnlyWhileThePhoneHasOne) {
  EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
  EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
  ServiceSettings::shared().set("camera.present", false);
  // Clearing the camera setting makes only the camera unavailable; the photo library stays
  // available.
  EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
  ImagePickerController picker;
  picker.setSourceType(ImagePickerSourceType::Camera);
  // Choosing an unavailable source is ignored, so the picker keeps the photo library.
  EXPECT_EQ(picker.sourceType(), ImagePickerSourceType::PhotoLibrary);
}

TEST_F(ImagePickerTest, ThePlayerTakesTheCentredSquareOfThePictureShown) {
  auto picker = present(ImagePickerSourceType::PhotoLibrary);
  EXPECT_THAT(chooser->events, ElementsAre("will show", "did show"));
  const std::string screen = describeScreen();
  EXPECT_THAT(screen, HasSubstr("navigation: \"照片\" [取消]"));
  EXPECT_THAT(screen, HasSubstr("picture picker-picture"));

  ASSERT_TRUE(tap("选取"));
  ASSERT_TRUE(chooser->picked);
  const auto& info = *chooser->picked;
  EXPECT_EQ(info.mediaType, "public.image");
  ASSERT_TRUE(info.originalImage && info.editedImage);
  EXPECT_EQ(info.originalImage->pixels().width, 640);
  EXPECT_EQ(info.originalImage->pixels().height, 480);
  // The crop is the largest centred square: the side is the shorter edge, 480, and x = (640 - 480)
  // / 2 = 80, with y = 0.
  EXPECT_EQ(info.cropRect, (Rect{80, 0, 480, 480}));
  EXPECT_EQ(info.editedImage->pixels().width, 480);
  EXPECT_EQ(info.editedImage->pixels().height, 480);
  // The edited picture is the original shifted by the crop origin, so its corner (479, 479) maps
  // to (80 + 479, 479) = (559, 479).
  EXPECT_EQ(info.editedImage->pixels().pixel(0, 0), info.originalImage->pixels().pixel(80, 0));
  EXPECT_EQ(info.editedImage->pixels().pixel(479, 479),
            info.originalImage->pixels().pixel(559, 479));

  loop().advance(kScreenTransitionDuration);
  EXPECT_FALSE(screen_->presentedViewController());
}

TEST_F(ImagePickerTest, TheCameraShootsThePictureTheSettingNames) {
  auto picture = Image::fromPixels(PixelBuffer::make(30, 50));
  const auto file = home() / "head.png";
  // The setting names a file on disk; the camera takes this 30 by 50 picture as its shot.
  ASSERT_TRUE(writeFileAtomically(file, picture->pngData()));
  ServiceSettings::shared().set(ImagePickerController::kPictureSetting, file.string());

  chooser->dismissOnPick = false;
  auto picker = present(ImagePickerSourceType::Camera);
  EXPECT_THAT(describeScreen(), HasSubstr("navigation: \"相机\" [取消]"));
  EXPECT_THAT(describeScreen(), HasSubstr("picture head.png"));
  ASSERT_TRUE(tap("拍照"));
  ASSERT_TRUE(chooser->picked);
  EXPECT_EQ(chooser->picked->originalImage->name(), "head.png");
  // A taller picture crops vertically: the side is 30 and y = (50 - 30) / 2 = 10.
  EXPECT_EQ(chooser->picked->cropRect, (Rect{0, 10, 30, 30}));

  ServiceSettings::shared().set(ImagePickerController::kPictureSetting,
                                (home() / "missing.png").string());
  // The setting is read each time the picture is asked for, so a path that cannot be read falls
  // back at once.
  EXPECT_EQ(ImagePickerController::currentPicture()->name(), "picker-picture")
      << "an unreadable file leaves the picker's own picture";
}

TEST_F(ImagePickerTest, CancellingLeavesWithoutAPicture) {
  present(ImagePickerSourceType::PhotoLibrary);
  ASSERT_TRUE(tap("取消"));
  loop().advance(kScreenTransitionDuration);
  EXPECT_FALSE(chooser->picked);
  // Chooser does not override the cancel callback, so the delegate's default reply is what
  // dismisses the picker.
  EXPECT_FALSE(screen_->presentedViewController()) << "the delegate's own answer dismisses it";
}

}  // namespace

// Registering the picture setting as known is what lets it be set from outside the tests, since
// the camera test depends on it.
TEST(ImagePickerSettingTest, ThePickersPictureIsASettingTheConsoleTakes) {
  EXPECT_TRUE(platform::ServiceSettings::isKnown(platform::ImagePickerController::kPictureSetting));
}
