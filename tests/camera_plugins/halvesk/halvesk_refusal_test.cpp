// Halvesk, in either pylon build, under the refusals both pylon plug-ins are tested with.
#include "halvesk_fixture.h"

namespace {

// What the shared refusal tests call of Halvesk, and its first USB camera.
struct RefusalPlugin : HalveskPlugin {
  static constexpr auto setClip = &H(libSetClip);
  static constexpr auto acquireSingleFrame = &H(libAcquireSingleFrame);
  static constexpr auto getLostFrames = &H(libGetLostFrames);
  static constexpr auto getMaxWidth = &H(libGetMaxWidth);
  static constexpr auto enableBinning = &H(libEnableBinning);
  static constexpr auto setVideoMode = &H(libSetVideoMode);
  static constexpr auto setShutterRaw = &H(libSetShutterRaw);
  static constexpr auto setGainRaw = &H(libSetGainRaw);
  static constexpr auto enableLUT = &H(libEnableLUT);
  static constexpr jint kSensorWidth = 1920;
  static constexpr jint kSensorHeight = 1200;
  static constexpr const char* kMono8 = "Mono8";
  static constexpr const char* kDeepMono = "Mono12";
  static constexpr const char* kExposureWrite = "ExposureTime.SetValue";
  static constexpr const char* kGainWrite = "Gain.SetValue";
  static constexpr const char* kOpenSetUpWrite = "GainAuto.SetValue";
};

}  // namespace

#include "pylon_refusal_tests.h"
