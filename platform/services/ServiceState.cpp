#include "platform/services/ServiceState.h"

#include "platform/services/ServiceRecorder.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/analytics/FirstAnalytics.h"
#include "platform/services/analytics/SecondAnalytics.h"
#include "platform/services/camera/CaptureDevice.h"
#include "platform/services/images/ImageCache.h"
#include "platform/services/images/ImageDownloader.h"
#include "platform/services/images/ImageLoader.h"
#include "platform/services/payment/PaymentApp.h"
#include "platform/services/push/FirstPushService.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/services/push/SecondPushService.h"
#include "platform/services/share/ShareSheet.h"
#include "platform/services/sound/PhoneDialer.h"
#include "platform/services/sound/SystemSounds.h"

namespace platform {

void resetServiceState() {
  ServiceSettings::shared().reset();
  ServiceRecorder::shared().clear();
  FirstAnalytics::shared().reset();
  SecondAnalytics::shared().reset();
  FirstPushService::shared().reset();
  SecondPushService::shared().reset();
  RemoteNotifications::shared().reset();
  PaymentApp::shared().reset();
  ShareSheet::shared().reset();
  PhoneDialer::reset();
  SystemSounds::forgetPlayed();
  CaptureDevice::resetDefaultVideoDevice();
  ImageLoader::shared().reset();
  ImageDownloader::shared().reset();
  ImageCache::shared().clearMemory();
}

}  // namespace platform
