// Korrindel under the refusals both pylon plug-ins are tested with, and its own refused setters.
#include "korrindel_fixture.h"

namespace {

// What the shared refusal tests call of Korrindel, and its first GigE camera.
struct RefusalPlugin : KorrindelPlugin {
  static constexpr auto setClip = &K(libSetClip);
  static constexpr auto acquireSingleFrame = &K(libAcquireSingleFrame);
  static constexpr auto getLostFrames = &K(libGetLostFrames);
  static constexpr auto getMaxWidth = &K(libGetMaxWidth);
  static constexpr auto enableBinning = &K(libEnableBinning);
  static constexpr auto setVideoMode = &K(libSetVideoMode);
  static constexpr auto setShutterRaw = &K(libSetShutterRaw);
  static constexpr auto setGainRaw = &K(libSetGainRaw);
  static constexpr auto enableLUT = &K(libEnableLUT);
  static constexpr jint kSensorWidth = 1280;
  static constexpr jint kSensorHeight = 1024;
  static constexpr const char* kMono8 = "Mono8";
  static constexpr const char* kDeepMono = "Mono16";
  static constexpr const char* kExposureWrite = "ExposureTimeAbs.SetValue";
  static constexpr const char* kGainWrite = "GainRaw.SetValue";
  static constexpr const char* kOpenSetUpWrite = "RemoveLimits.SetValue";
};

}  // namespace

#include "pylon_refusal_tests.h"

namespace {

INSTANTIATE_TEST_SUITE_P(Korrindel, RefusedSetter,
                         testing::Values(RefusedChange{"Gamma", "GammaEnable.SetValue",
                                                       [](JNIEnv* e, jobject o) {
                                                         return K(libEnableGamma)(e, o, JNI_TRUE);
                                                       }},
                                         RefusedChange{"TimeBase", "ExposureTimeBaseAbs.SetValue",
                                                       [](JNIEnv* e, jobject o) {
                                                         return K(libSetExposureTimebase)(e, o, 50.0f);
                                                       }}),
                         [](const testing::TestParamInfo<RefusedChange>& info) { return info.param.name; });

}  // namespace
