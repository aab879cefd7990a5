/*
 * Tests a simulated camera stack that scans QR codes. startScanner wires the default video device
 * through a CaptureDeviceInput into a CaptureSession whose CaptureMetadataOutput reports to a
 * Scanner delegate. Camera::showPicture, showPictureData, showCode and showPictureInBox put
 * something in front of the camera. In these tests they return whether a running session read a
 * wanted code inside its rectangle of interest, while the delegate hears of it only once
 * RunLoop::main() is drained. ServiceSettings switches permission, device presence, torch and lock
 * failures on and off, and ServiceRecorder keeps the device calls; both are reset before each
 * test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/camera/BarcodeReader.h"
#include "platform/services/camera/Camera.h"
#include "platform/services/camera/CaptureDevice.h"
#include "platform/services/camera/CaptureDeviceInput.h"
#include "platform/services/camera/CaptureMetadataOutput.h"
#include "platform/services/camera/CaptureSession.h"
#include "platform/services/camera/CaptureVideoPreviewLayer.h"
#include "platform/ui/CameraPreviewLayer.h"
#include "platform/ui/View.h"
#include "tests/platform/services_pictures.h"
#include "tests/support/SandboxTest.h"

using namespace platform;

namespace {

// The one QR payload used throughout; delivered stringValue and BarcodeReader text are compared
// against it byte for byte.
constexpr const char* kLoginCode = "https://login.example.com/qr?v=2&key=8f2a1c9e&t=1";

// Keeps each delegate call as its own entry, so tests can count calls (deliveries.size()) apart
// from codes per call (deliveries[i].size()).
class Scanner : public CaptureMetadataOutputDelegate {
 public:
  void captureOutputDidOutputMetadataObjects(CaptureMetadataOutput&,
                                             const std::vector<MetadataObject>& objects) override {
    deliveries.push_back(objects);
  }
  std::vector<std::vector<MetadataObject>> deliveries;
};

// A 320 x 504 view, like the QR login page below the bars, seen 1:1 by the camera.
constexpr int kWidth = 320, kHeight = 504;

class ServicesCameraTest : public testsupport::SandboxTest {
 protected:
  // Settings and recorder are process-wide singletons; clearing them after the sandbox is set up
  // keeps one test's switches and recorded calls out of the next.
  void SetUp() override {
    SandboxTest::SetUp();
    ServiceSettings::shared().reset();
    ServiceRecorder::shared().clear();
  }

  // The QR page's session: QR codes only, read within the 200 x 200 box 100 points down.
  std::shared_ptr<CaptureSession> startScanner() {
    std::string error;
    // Fails when the camera is refused or absent, and the helper then returns nullptr, so every
    // caller asserts on the session before using it.
    auto input = CaptureDeviceInput::make(CaptureDevice::defaultVideoDevice(), &error);
    if (!input) return nullptr;
    auto session = CaptureSession::make();
    session->setSessionPreset(kCaptureSessionPresetHigh);
    session->addInput(input);
    // Kept in the fixture so a test can read back rectOfInterest after the scan.
    output = CaptureMetadataOutput::make();
    session->addOutput(output);
    output->setDelegate(scanner);
    // Must come after addInput and addOutput: the orphan output in
    // NoPermissionOrNoCameraGivesNoInput has no available types and throws on this same call.
    output->setMetadataObjectTypes({kMetadataObjectTypeQRCode});
    const float h = kHeight, w = kWidth;
    // Normalised with x along the height and y along the width: (100/504, 60/320, 200/504,
    // 200/320), i.e. about (0.198, 0.1875, 0.397, 0.625), which covers view points x 60 to 260 and
    // y 100 to 300.
    output->setRectOfInterest(Rect(100 / h, ((w - 200) * 0.5f) / w, 200 / h, 200 / w));
    session->startRunning();
    return session;
  }

  std::shared_ptr<Scanner> scanner = std::make_shared<Scanner>();
  std::shared_ptr<CaptureMetadataOutput> output;
};

}  // namespace

TEST_F(ServicesCameraTest, AQrPictureInsideTheBoxReachesTheDelegateLater) {
  auto session = startScanner();
  ASSERT_TRUE(session);
  auto pixels = servicetest::blankPixels(kWidth, kHeight);
  // Drawn at x 70, y 110; a side of at most 180 keeps it within x 70 to 250 and y 110 to 290,
  // inside the 60–260 by 100–300 box.
  int side = servicetest::drawQr(pixels, kLoginCode, 70, 110, 3);
  ASSERT_GT(side, 0);
  ASSERT_LE(side, 180);

  // The read is reported true at once, but the delegate stays empty until the main run loop is
  // drained.
  EXPECT_TRUE(Camera::showPicture(Image::fromPixels(pixels)));
  EXPECT_TRUE(scanner->deliveries.empty());
  RunLoop::main().drain();
  ASSERT_EQ(scanner->deliveries.size(), 1u);
  ASSERT_EQ(scanner->deliveries[0].size(), 1u);
  const auto& code = scanner->deliveries[0][0];
  EXPECT_EQ(code.type, kMetadataObjectTypeQRCode);
  EXPECT_EQ(code.stringValue, kLoginCode);
  // Normalised: x runs down the picture, y from its right edge.
  EXPECT_GT(code.bounds.x(), 100.0 / kHeight);
  // Both edges lie within rows 100 to 300 of the 504-point height, the vertical extent of the box.
  EXPECT_LT(code.bounds.maxX(), 300.0 / kHeight);
  EXPECT_GT(code.bounds.y(), 0.0);
}

TEST_F(ServicesCameraTest, CodesOutsideTheRectangleOfInterestAreNotRead) {
  auto session = startScanner();
  ASSERT_TRUE(session);
  auto pixels = servicetest::blankPixels(kWidth, kHeight);
  servicetest::drawQr(pixels, kLoginCode, 70, 320, 3);  // below the box
  // At y 320 the code starts below the box's bottom edge at 300, so nothing is read or queued.
  EXPECT_FALSE(Camera::showPicture(Image::fromPixels(pixels)));
  RunLoop::main().drain();
  EXPECT_TRUE(scanner->deliveries.empty());

  // Reading the whole picture finds the code, so the miss above comes from the rectangle of
  // interest and not from the drawing.
  auto whole = BarcodeReader::read(pixels);
  ASSERT_EQ(whole.size(), 1u) << "the code itself is readable";
  EXPECT_EQ(whole[0].text, kLoginCode);
}

TEST_F(ServicesCameraTest, OnlyRunningSessionsSeeAndOnlyWantedTypesArrive) {
  auto session = startScanner();
  ASSERT_TRUE(session);
  // The code is not a QR code, which is the only type the output asked for, so it is not read.
  EXPECT_FALSE(Camera::showCode("4006381333931", kMetadataObjectTypeEAN13));
  // With no type given, the code is shown as a QR code and read.
  EXPECT_TRUE(Camera::showCode("no key here"));
  session->stopRunning();
  // A stopped session reads nothing.
  EXPECT_FALSE(Camera::showCode(kLoginCode));
  RunLoop::main().drain();
  // The delivery queued before stopRunning still arrives at the drain; only what was shown after
  // the stop is missing.
  ASSERT_EQ(scanner->deliveries.size(), 1u);
  EXPECT_EQ(scanner->deliveries[0][0].stringValue, "no key here");

  session->startRunning();
  // Restarting and then releasing the last reference leaves no session to read the next code.
  session.reset();  // a released session looks at nothing
  EXPECT_FALSE(Camera::showCode(kLoginCode));
}

TEST_F(ServicesCameraTest, PictureBytesAreDecodedBeforeScanning) {
  auto session = startScanner();
  ASSERT_TRUE(session);
  auto pixels = servicetest::blankPixels(kWidth, kHeight);
  servicetest::drawQr(pixels, kLoginCode, 70, 110, 3);
  // Encoded PNG bytes are decoded before scanning; bytes that do not decode give false and queue
  // nothing.
  EXPECT_TRUE(Camera::showPictureData(servicetest::encodePng(pixels)));
  EXPECT_FALSE(Camera::showPictureData("not a picture"));
  RunLoop::main().drain();
  ASSERT_EQ(scanner->deliveries.size(), 1u);
  EXPECT_EQ(scanner->deliveries[0][0].stringValue, kLoginCode);
}

TEST_F(ServicesCameraTest, NoPermissionOrNoCameraGivesNoInput) {
  std::string error;
  ServiceSettings::shared().set(CaptureDeviceInput::kPermittedSetting, false);
  // A refused camera gives no input and a non-empty error message.
  EXPECT_FALSE(CaptureDeviceInput::make(CaptureDevice::defaultVideoDevice(), &error));
  EXPECT_FALSE(error.empty());

  ServiceSettings::shared().set(CaptureDeviceInput::kPermittedSetting, true);
  ServiceSettings::shared().set(CaptureDevice::kPresentSetting, false);
  EXPECT_FALSE(CaptureDevice::defaultVideoDevice());
  // With no camera the device is null and making an input from it fails; the error pointer is
  // optional here.
  EXPECT_FALSE(CaptureDeviceInput::make(CaptureDevice::defaultVideoDevice()));

  auto session = CaptureSession::make();
  auto orphan = CaptureMetadataOutput::make();
  session->addOutput(orphan);
  // An output in a session without an input offers no types, so asking for QR codes throws.
  EXPECT_TRUE(orphan->availableMetadataObjectTypes().empty());
  EXPECT_THROW(orphan->setMetadataObjectTypes({kMetadataObjectTypeQRCode}), std::invalid_argument);
}

TEST_F(ServicesCameraTest, TheTorchNeedsALockAndIsRecorded) {
  auto device = CaptureDevice::defaultVideoDevice();
  ASSERT_TRUE(device);
  // Changing the torch without lockForConfiguration throws, and this attempt is not recorded:
  // three setTorchMode calls, two recorded below.
  EXPECT_THROW(device->setTorchMode(TorchMode::On), std::logic_error);
  ASSERT_TRUE(device->lockForConfiguration());
  device->setTorchMode(TorchMode::On);
  device->setFlashMode(FlashMode::On);
  device->unlockForConfiguration();
  EXPECT_TRUE(device->isTorchOn());
  // defaultVideoDevice hands back the same device state each time, so the torch set through one
  // handle shows through another.
  EXPECT_EQ(CaptureDevice::defaultVideoDevice()->torchMode(), TorchMode::On) << "one camera";

  ServiceSettings::shared().set(CaptureDevice::kLockFailsSetting, true);
  std::string error;
  // With the lock set to fail, lockForConfiguration returns false and fills the error.
  EXPECT_FALSE(device->lockForConfiguration(&error));
  EXPECT_FALSE(error.empty());
  ServiceSettings::shared().set(CaptureDevice::kLockFailsSetting, false);
  ASSERT_TRUE(device->lockForConfiguration());
  device->setTorchMode(TorchMode::Off);
  device->unlockForConfiguration();

  auto torch = ServiceRecorder::shared().calls(CaptureDevice::kService, "setTorchMode");
  ASSERT_EQ(torch.size(), 2u);
  // Recorded modes are spelled as lower-case strings, in call order.
  EXPECT_EQ(torch[0].args["mode"], "on");
  EXPECT_EQ(torch[1].args["mode"], "off");

  ServiceSettings::shared().set(CaptureDevice::kHasTorchSetting, false);
  EXPECT_FALSE(device->hasTorch());
  // The gravity set on a preview layer is kept as given, even for a session with no input.
  auto preview = CaptureVideoPreviewLayer::make(CaptureSession::make());
  preview->setVideoGravity(VideoGravity::ResizeAspectFill);
  preview->setFrame(Rect(0, 0, kWidth, kHeight));
  EXPECT_EQ(preview->videoGravity(), VideoGravity::ResizeAspectFill);
}

TEST_F(ServicesCameraTest, APictureHeldInTheBoxIsReadWithinTheRectangleOfInterest) {
  auto session = startScanner();
  ASSERT_TRUE(session);
  // A 120 x 120 picture at module scale 2 from the corner; showPictureInBox places it inside the
  // rectangle of interest.
  auto pixels = servicetest::blankPixels(120, 120);
  ASSERT_GT(servicetest::drawQr(pixels, kLoginCode, 0, 0, 2), 0);
  EXPECT_TRUE(Camera::showPictureInBox(Image::fromPixels(pixels)));
  RunLoop::main().drain();
  ASSERT_EQ(scanner->deliveries.size(), 1u);
  const auto& code = scanner->deliveries[0][0];
  EXPECT_EQ(code.stringValue, kLoginCode);
  const Rect& box = output->rectOfInterest();
  // All four edges of the read code lie within the output's own rectangle of interest.
  EXPECT_GE(code.bounds.minX(), box.minX());
  EXPECT_LE(code.bounds.maxX(), box.maxX());
  EXPECT_GE(code.bounds.minY(), box.minY());
  EXPECT_LE(code.bounds.maxY(), box.maxY());

  session->stopRunning();
  EXPECT_FALSE(Camera::showPictureInBox(Image::fromPixels(pixels))) << "no camera is running";
}

TEST_F(ServicesCameraTest, ThePreviewLayerShowsTheCameraUnderTheViewsSubviews) {
  auto session = CaptureSession::make();
  // The preview layer forwards its gravity and frame to the inner preview returned by preview().
  auto layer = CameraPreviewLayer::make(session);
  layer->setVideoGravity(VideoGravity::ResizeAspectFill);
  layer->setPreviewFrame(Rect(0, 0, 40, 30));
  EXPECT_EQ(layer->session(), session);
  EXPECT_EQ(layer->preview()->frame(), Rect(0, 0, 40, 30));
  EXPECT_EQ(layer->preview()->videoGravity(), VideoGravity::ResizeAspectFill);

  auto view = make<View>(Rect(0, 0, 40, 30));
  view->setBackgroundColor(Color::whiteColor());
  auto child = make<View>(Rect(10, 10, 10, 10));
  child->setBackgroundColor(Color::red());
  view->addSubview(child);
  // Inserted at index 0, the preview sits below the child view's layer, so the child's red still
  // shows on top.
  view->layer().insertSublayer(layer, 0);
  auto picture = view->snapshot(1);
  // Outside the child, the preview of a session without input draws black over the white
  // background.
  EXPECT_EQ(picture->pixels().colorAt(2, 2), Color::black());
  EXPECT_EQ(picture->pixels().colorAt(15, 15), Color::red());
  layer->removeFromSuperlayer();
  // Once the preview layer is removed, the view's own white background shows again.
  EXPECT_EQ(view->snapshot(1)->pixels().colorAt(2, 2), Color::whiteColor());
}
